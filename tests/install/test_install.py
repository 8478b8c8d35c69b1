"""`cmake --install`: exactly the program, its modules (the MIDI stacks', curses'), its manual
page, its completion, the README, the example setup file and the copyright file; the installed
program finds its modules."""

import filecmp
import os
import subprocess
import tempfile
import unittest

from common import BUILD_DIR, SOURCE_DIR, license_notice, module_folder, run, version, \
    version_text
from stack_stand_ins import JackServerSocket, UnusableLibraries, stack_libraries

MODULES = {os.path.join(module_folder(), name) for name in ("rx11-jack.so", "rx11-alsa.so")}
CURSES_MODULE = os.path.join(module_folder(), "rx11-curses.so")
INSTALLED = {
    "bin/rx11",
    "share/man/man1/rx11.1",
    "share/bash-completion/completions/rx11",
    "share/doc/rx11/README.md",
    "share/doc/rx11/examples/general-midi.setup",
    "share/doc/rx11/copyright",
} | MODULES | {CURSES_MODULE}


def files_under(root):
    return {os.path.relpath(os.path.join(folder, name), root)
            for folder, _, names in os.walk(root) for name in names}


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.prefix = os.path.join(cls.scratch.name, "prefix")
        run(["cmake", "--install", BUILD_DIR, "--prefix", cls.prefix])

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def installed(self, path):
        return os.path.join(self.prefix, path)

    def test_puts_exactly_the_listed_files_under_the_prefix(self):
        self.assertEqual(files_under(self.prefix), INSTALLED)

    def test_the_installed_program_runs(self):
        program = self.installed("bin/rx11")
        self.assertTrue(os.access(program, os.X_OK))
        self.assertEqual(run([program, "--version"]).stdout, version_text())

    def jack_refusal(self, env):
        """What the installed program says when asked for JACK with a server's socket there."""
        server = JackServerSocket()
        self.addCleanup(server.close)
        result = subprocess.run([self.installed("bin/rx11"), "--midi", "jack:peer"],
                                env=dict(os.environ, **server.env, **env), capture_output=True,
                                text=True, stdin=subprocess.DEVNULL, timeout=10)
        self.assertEqual(result.returncode, 69)
        return result.stderr

    # The JACK module is found where it was installed, and its libraries are what it lacks.
    def test_the_installed_program_finds_its_modules(self):
        program = self.installed("bin/rx11")
        modules = [self.installed(module) for module in sorted(MODULES)]
        libraries = UnusableLibraries(stack_libraries(program, modules))
        self.addCleanup(libraries.close)
        self.assertRegex(self.jack_refusal(libraries.env),
                         r"^rx11: cannot open MIDI device jack:peer: the package \S+ is needed "
                         r"for JACK \(\S*libjack\.so\.0: [^\n]+\)\n$")

    def test_the_installed_program_without_its_module_says_where_it_looked(self):
        module = self.installed(os.path.join(module_folder(), "rx11-jack.so"))
        os.rename(module, module + ".away")
        self.addCleanup(os.rename, module + ".away", module)
        looked = os.path.join(self.installed("bin"), os.path.relpath(
            module, self.installed("bin")))
        self.assertEqual(self.jack_refusal({}),
                         "rx11: cannot open MIDI device jack:peer: rx11's module for JACK is "
                         f"missing ({looked}: No such file or directory)\n")

    def test_the_manual_page_is_the_one_with_the_version(self):
        with open(self.installed("share/man/man1/rx11.1"), encoding="utf-8") as f:
            page = f.read()
        self.assertNotIn("@", page.splitlines()[0])
        self.assertIn(f"rx11 {version()}", page.splitlines()[0])

    def test_the_completion_and_the_readme_are_the_sources(self):
        for installed, source in [("share/bash-completion/completions/rx11",
                                   "completion/rx11.bash"),
                                  ("share/doc/rx11/README.md", "README.md")]:
            self.assertTrue(filecmp.cmp(self.installed(installed),
                                        os.path.join(SOURCE_DIR, source), shallow=False),
                            installed)


    def test_the_example_setup_file_passes_a_dry_run_as_installed(self):
        example = self.installed("share/doc/rx11/examples/general-midi.setup")
        result = run([self.installed("bin/rx11"), "--dry-run", "apply", example])
        lines = result.stdout.splitlines()
        self.assertEqual(lines[0], "> F0 43 10 03 7E 00 F7")
        # The sixteen drums' channel, then each drum's own note.
        self.assertEqual(len(lines), 1 + 16 + 16)
        notes = {line for line in lines if line.startswith("> F0 43 10 03 1")}
        self.assertEqual(len(notes), 16, "every drum gets a note of its own")
    def test_the_copyright_file_holds_the_licence_of_license(self):
        with open(self.installed("share/doc/rx11/copyright"), encoding="utf-8") as f:
            paragraphs = f.read().split("\n\n")
        header = paragraphs[0].splitlines()[0]
        self.assertEqual(header,
                         "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        licence = next(p for p in paragraphs[1:] if p.startswith("License: ") and "\n " in p)
        text = "\n".join("" if line == " ." else line[1:] for line in licence.splitlines()[1:])
        self.assertEqual(text, license_notice())


class UnusablePrefixTest(unittest.TestCase):
    def test_a_prefix_under_a_plain_file_fails(self):
        with tempfile.TemporaryDirectory() as scratch:
            blocker = os.path.join(scratch, "file")
            open(blocker, "w").close()
            result = subprocess.run(
                ["cmake", "--install", BUILD_DIR, "--prefix", os.path.join(blocker, "prefix")],
                capture_output=True, text=True)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn("CMake Error", result.stderr)
            self.assertEqual(os.listdir(scratch), ["file"])


if __name__ == "__main__":
    unittest.main()
