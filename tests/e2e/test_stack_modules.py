"""The MIDI stacks as modules: the program loads one only when its stack is asked for and can be
used, and without a module or its libraries says what is missing while everything else works."""

import os
import re
import shutil
import subprocess
import unittest

from harness import RX11, Rx11TestCase, run_plain
from stack_stand_ins import JackServerSocket, UnusableLibraries, loaded_names, module_files, \
    needed, stack_libraries

MODULES = module_files(RX11)
STACK_LIBRARIES = stack_libraries(RX11, MODULES)
NO_SERVER = {"JACK_DEFAULT_SERVER": "rx11-e2e-none-%d" % os.getpid()}


class StackModuleTestCase(Rx11TestCase):
    def assert_no_stack_loaded(self, ld_debug):
        names = loaded_names(ld_debug)
        self.assertIn("libc.so.6", names, "no report of the loader")
        self.assertEqual(names & {"rx11-jack.so", "rx11-alsa.so", *STACK_LIBRARIES}, set())

    def menus_on_sim_quit(self, env):
        rx = self.start(env=env)
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0, rx.stderr())
        return rx


class WhatIsLoaded(StackModuleTestCase):
    def test_the_program_links_none_of_the_stacks_libraries(self):
        self.assertTrue(STACK_LIBRARIES, "the modules link no library of their own")
        for module in MODULES:
            self.assertTrue(os.path.exists(module), module)
        self.assertEqual(set(needed(RX11)) & set(STACK_LIBRARIES), set())

    def test_commands_and_the_menus_on_sim_or_a_device_load_no_stack(self):
        self.init_bank_file()
        env = dict(NO_SERVER, LD_DEBUG="files")
        for args in (["--version"], ["list"], ["--midi", "sim", "restore", "param", "0"]):
            with self.subTest(args=args):
                result = run_plain(args, cwd=self.dir, env=env)
                self.assertIn(result.returncode, (0, 65), result.stderr)
                self.assert_no_stack_loaded(result.stderr.decode())
        self.assert_no_stack_loaded(self.menus_on_sim_quit(env).stderr())
        peer = self.peer()
        rx = self.start("--midi", peer.path, env=env)
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0, rx.stderr())
        self.assert_no_stack_loaded(rx.stderr())

    def test_no_jack_server_is_found_without_loading_jack(self):
        result = run_plain(["--list-midi"], env=dict(NO_SERVER, LD_DEBUG="files"))
        self.assertEqual(result.returncode, 0)
        self.assertIn("jack: not available: no JACK server is running",
                      result.stdout.decode().splitlines())
        self.assert_no_stack_loaded(result.stderr.decode())
        result = run_plain(["--midi", "jack:peer"], env=NO_SERVER)
        self.assertEqual(result.returncode, 69)
        self.assertEqual(result.stderr.decode(),
                         "rx11: cannot open MIDI device jack:peer: no JACK server is running\n")


class WithoutTheStack(StackModuleTestCase):
    def setUp(self):
        super().setUp()
        self.server = JackServerSocket()
        self.addCleanup(self.server.close)

    def test_without_its_libraries_jack_names_the_package_and_the_rest_works(self):
        libraries = UnusableLibraries(STACK_LIBRARIES)
        self.addCleanup(libraries.close)
        env = dict(self.server.env, **libraries.env)
        package = re.compile(r"the package libjack-jackd2-0 is needed for JACK "
                             r"\(\S*libjack\.so\.0: [^\n]+\)")
        result = run_plain(["--midi", "jack:peer"], env=env)
        self.assertEqual(result.returncode, 69)
        self.assertRegex(result.stderr.decode(),
                         r"^rx11: cannot open MIDI device jack:peer: " + package.pattern + "\n$")
        result = run_plain(["--list-midi"], env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        jack = [line for line in result.stdout.decode().splitlines() if line.startswith("jack")]
        self.assertEqual(len(jack), 1, jack)
        self.assertRegex(jack[0], "^jack: not available: " + package.pattern + "$")
        self.init_bank_file()
        self.assertEqual(run_plain(["list"], cwd=self.dir, env=env).returncode, 0)
        self.menus_on_sim_quit(env)

    def test_a_program_without_its_modules_says_so(self):
        alone = os.path.join(self.dir, "bin")
        os.mkdir(alone)
        shutil.copy(RX11, alone)
        program = os.path.join(alone, "rx11")
        result = subprocess.run([program, "--midi", "jack:peer"],
                                env=dict(os.environ, **self.server.env), capture_output=True,
                                text=True, stdin=subprocess.DEVNULL, timeout=10)
        self.assertEqual(result.returncode, 69)
        self.assertRegex(result.stderr,
                         r"^rx11: cannot open MIDI device jack:peer: rx11's module for JACK is "
                         r"missing \(" + re.escape(alone) + r"/\S+/rx11-jack\.so: "
                         r"No such file or directory\)\n$")


if __name__ == "__main__":
    unittest.main()
