"""tools/package.sh: the Debian package, its contents, its Depends and Recommends, lintian's
verdict (where lintian is installed), and the program and its manual page installed from it
into a scratch root, with and without the MIDI stacks' libraries.

The package is built in a directory of the test build (package-test), kept from run to run: the
first run builds the program once more (some 15 s), later runs only what changed.
"""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from common import BUILD_DIR, RX11, SOURCE_DIR, module_folder, run, version, version_text
import pty_driver
from stack_stand_ins import JackServerSocket, UnusableLibraries

PACKAGE_BUILD_DIR = os.path.join(BUILD_DIR, "package-test")

CONTENTS = {
    "./usr/bin/rx11",
    "./usr/share/man/man1/rx11.1.gz",
    "./usr/share/bash-completion/completions/rx11",
    "./usr/share/doc/rx11/README.md",
    "./usr/share/doc/rx11/examples/general-midi.setup",
    "./usr/share/doc/rx11/copyright",
    "./usr/share/doc/rx11/changelog.gz",
    "./usr/share/lintian/overrides/rx11",
}
MODULE_NAMES = ("rx11-jack.so", "rx11-alsa.so")
CURSES_MODULE_NAME = "rx11-curses.so"
OVERRIDES = "usr/share/lintian/overrides/rx11"


def needed_libraries(program):
    """The sonames the program links (its dynamic section's NEEDED entries)."""
    return re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]",
                      run(["readelf", "-d", program]).stdout)


def owners(soname):
    """The installed packages that hold a file named soname."""
    listing = subprocess.run(["dpkg", "-S", "*/" + soname], capture_output=True, text=True).stdout
    return {line.split(":")[0] for line in listing.splitlines() if ": " in line}


def depended_on(depends):
    """Every package name in a Depends or Recommends field, alternatives included."""
    return {re.sub(r"[\s(:].*", "", alternative.strip())
            for group in depends.split(",") for alternative in group.split("|")}


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.made = run(["bash", os.path.join(SOURCE_DIR, "tools", "package.sh")],
                       env={"RX11_PACKAGE_DIR": PACKAGE_BUILD_DIR})
        cls.package = cls.made.stdout.strip()
        cls.root = tempfile.TemporaryDirectory()
        run(["dpkg", "-x", cls.package, cls.root.name])
        cls.modules = [os.path.join("usr", module_folder(PACKAGE_BUILD_DIR), name)
                       for name in MODULE_NAMES]
        cls.curses_module = os.path.join("usr", module_folder(PACKAGE_BUILD_DIR),
                                         CURSES_MODULE_NAME)

    @classmethod
    def tearDownClass(cls):
        cls.root.cleanup()

    def field(self, name):
        return run(["dpkg-deb", "-f", self.package, name]).stdout.strip()

    def test_package_sh_prints_the_path_of_the_package_alone(self):
        self.assertEqual((self.made.stdout, self.made.stderr), (self.package + "\n", ""))

    def test_is_named_after_the_version_and_the_architecture(self):
        architecture = run(["dpkg", "--print-architecture"]).stdout.strip()
        self.assertEqual(self.package,
                         os.path.join(PACKAGE_BUILD_DIR, f"rx11_{version()}_{architecture}.deb"))
        self.assertEqual((self.field("Package"), self.field("Version")), ("rx11", version()))

    def test_holds_exactly_the_program_its_manual_completion_readme_and_example(self):
        listing = run(["dpkg-deb", "-c", self.package]).stdout.splitlines()
        files = {line.split()[-1] for line in listing if not line.startswith("d")}
        self.assertEqual(files, CONTENTS | {"./" + module
                                            for module in [*self.modules, self.curses_module]})

    # The menus need the curses module as much as the program: what either links is depended on.
    def test_depends_on_the_package_of_every_library_the_program_and_curses_link(self):
        depends = depended_on(self.field("Depends"))
        for elf in ("usr/bin/rx11", self.curses_module):
            libraries = needed_libraries(os.path.join(self.root.name, elf))
            self.assertGreater(len(libraries), 0)
            for soname in libraries:
                self.assertTrue(owners(soname) & depends,
                                f"{elf}: {soname}: {owners(soname)} not in {depends}")
        self.assertIn("libncursesw.so.6",
                      needed_libraries(os.path.join(self.root.name, self.curses_module)))

    # The program loads a stack's module only when the stack is asked for: the stacks' libraries,
    # which only the modules link, are recommended, never depended on.
    def test_recommends_the_packages_of_the_libraries_only_the_modules_link(self):
        depends = depended_on(self.field("Depends"))
        recommends = depended_on(self.field("Recommends"))
        program = needed_libraries(os.path.join(self.root.name, "usr/bin/rx11"))
        stack_libraries = {soname for module in self.modules
                           for soname in needed_libraries(os.path.join(self.root.name, module))
                           if soname not in program}
        self.assertIn("libjack.so.0", stack_libraries)
        for soname in stack_libraries:
            self.assertTrue(owners(soname) & recommends,
                            f"{soname}: {owners(soname)} not in {recommends}")
            self.assertFalse(owners(soname) & depends, f"{soname} is depended on")

    # The completion it installs is loaded only by bash-completion, which it does not need.
    def test_suggests_bash_completion_which_loads_its_completion(self):
        self.assertIn("bash-completion", depended_on(self.field("Suggests")))
        self.assertNotIn("bash-completion", depended_on(self.field("Depends")))

    def test_without_the_stacks_libraries_the_menus_run_and_jack_names_its_package(self):
        program = os.path.join(self.root.name, "usr/bin/rx11")
        libraries = UnusableLibraries(sorted(
            soname for module in self.modules
            for soname in needed_libraries(os.path.join(self.root.name, module))
            if soname not in needed_libraries(program)))
        self.addCleanup(libraries.close)
        with tempfile.TemporaryDirectory() as scratch:
            menus = pty_driver.Program(program, [], scratch,
                                       pty_driver.environment(libraries.env))
            self.addCleanup(menus.close)
            self.assertTrue(menus.wait_for("Select 1-9, Q to Quit : "), menus.text())
            menus.keys("q")
            self.assertEqual(menus.wait_exit(), 0, menus.stderr())
        server = JackServerSocket()
        self.addCleanup(server.close)
        result = subprocess.run([program, "--midi", "jack:peer"], capture_output=True, text=True,
                                env=dict(os.environ, **server.env, **libraries.env),
                                stdin=subprocess.DEVNULL, timeout=10)
        self.assertEqual(result.returncode, 69)
        self.assertRegex(result.stderr, r"^rx11: cannot open MIDI device jack:peer: the package "
                         r"libjack-jackd2-0 is needed for JACK \(")

    def test_the_installed_program_runs_from_the_scratch_root(self):
        program = os.path.join(self.root.name, "usr/bin/rx11")
        self.assertEqual(run([program, "--version"]).stdout, version_text())
        self.assertEqual(run([program, "--help"]).stdout, run([RX11, "--help"]).stdout)

    def test_the_example_setup_file_passes_a_dry_run_from_the_scratch_root(self):
        program = os.path.join(self.root.name, "usr/bin/rx11")
        example = os.path.join(self.root.name, "usr/share/doc/rx11/examples/general-midi.setup")
        result = run([program, "--dry-run", "apply", example])
        self.assertEqual(result.stdout, run([RX11, "--dry-run", "apply", example]).stdout)
        self.assertIn("32 parameter changes", result.stderr)

    def test_the_installed_manual_page_renders_from_the_scratch_root(self):
        page = os.path.join(self.root.name, "usr/share/man/man1/rx11.1.gz")
        text = run(["man", "-l", page], env={"MANWIDTH": "80", "MAN_KEEP_FORMATTING": ""}).stdout
        self.assertIn("rx11 - control a Yamaha RX11 drum machine over MIDI", text)
        self.assertIn(f"rx11 {version()}", text.splitlines()[-1])

    def test_the_changelog_begins_with_the_version(self):
        changelog = os.path.join(self.root.name, "usr/share/doc/rx11/changelog.gz")
        first = run(["zcat", changelog]).stdout.splitlines()[0]
        self.assertTrue(first.startswith(f"rx11 ({version()}) "), first)

    def test_the_changelog_names_every_command_the_usage_lists(self):
        changelog = os.path.join(self.root.name, "usr/share/doc/rx11/changelog.gz")
        words = set(re.findall(r"[\w-]+", run(["zcat", changelog]).stdout))
        usage = run([RX11, "--help"]).stdout
        commands = {word for group in re.findall(r"rx11 \[OPTIONS\] ([a-z|]+)", usage)
                    for word in group.split("|")}
        self.assertIn("set", commands)
        self.assertEqual(commands - words, set())

    def test_every_lintian_override_says_why(self):
        with open(os.path.join(self.root.name, OVERRIDES)) as f:
            lines = f.read().splitlines()
        for i, line in enumerate(lines):
            if line and not line.startswith("#"):
                self.assertTrue(i > 0 and lines[i - 1].startswith("#"), line)

    @unittest.skipUnless(shutil.which("lintian"), "lintian is not installed")
    def test_lintian_reports_nothing_that_is_not_overridden(self):
        result = subprocess.run(["lintian", "--info", "--display-info", "--pedantic",
                                 self.package], capture_output=True, text=True)
        tags = [line for line in result.stdout.splitlines() if not line.startswith("N:")]
        self.assertEqual(tags, [])
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
