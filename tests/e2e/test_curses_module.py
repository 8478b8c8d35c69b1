"""Curses as a module: the program loads rx11-curses.so, and with it ncursesw and terminfo, only
when the menus take the terminal; without the module the menus say what is missing and the
commands work."""

import os
import re
import shutil
import subprocess
import unittest

import pty_driver
from harness import RX11, Rx11TestCase, run_plain
from stack_stand_ins import loaded_names, needed

CURSES = {"rx11-curses.so", "libncursesw.so.6", "libtinfo.so.6"}


class CursesModuleTest(Rx11TestCase):
    def test_only_the_menus_load_curses(self):
        self.assertEqual(set(needed(RX11)) & CURSES, set())
        self.init_bank_file()
        env = {"LD_DEBUG": "files"}
        for args in (["--version"], ["list"], ["--dry-run", "start"], ["--list-midi"]):
            with self.subTest(args=args):
                result = run_plain(args, cwd=self.dir, env=env)
                self.assertEqual(result.returncode, 0, result.stderr)
                names = loaded_names(result.stderr.decode())
                self.assertIn("libc.so.6", names, "no report of the loader")
                self.assertEqual(names & CURSES, set())
        rx = self.start(env=env)
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0, rx.stderr())
        self.assertEqual(loaded_names(rx.stderr()) & CURSES, CURSES)


class WithoutTheModule(Rx11TestCase):
    def alone(self, module=None):
        """A copy of the program in a folder of its own, with `module` as its curses module."""
        folder = os.path.join(self.dir, "bin")
        os.mkdir(folder)
        shutil.copy(RX11, folder)
        if module:
            shutil.copy(module, os.path.join(folder, "rx11-curses.so"))
        return os.path.join(folder, "rx11")

    def menus(self, program):
        rx = pty_driver.Program(program, [], self.dir, pty_driver.environment())
        self.addCleanup(rx.close)
        self.assertEqual(rx.wait_exit(), 1)
        self.assertEqual(rx.lines(), [""] * pty_driver.ROWS, "the terminal was taken")
        return rx.stderr()

    def test_the_menus_say_the_module_is_missing_and_commands_work(self):
        program = self.alone()
        self.assertRegex(self.menus(program),
                         r"^rx11: the terminal cannot be used: rx11's module for the menus is "
                         r"missing \(" + re.escape(os.path.dirname(program)) +
                         r"/\S+/rx11-curses\.so: No such file or directory\)\n$")
        result = subprocess.run([program, "--dry-run", "song", "3"], capture_output=True,
                                stdin=subprocess.DEVNULL, timeout=10)
        self.assertEqual((result.returncode, result.stdout), (0, b"> F3 03\n"))

    def test_a_module_without_the_entry_is_refused(self):
        program = self.alone(os.path.join(os.path.dirname(RX11), "rx11-jack.so"))
        self.assertRegex(self.menus(program),
                         r"^rx11: the terminal cannot be used: \S+/rx11-curses\.so is not a "
                         r"module of this rx11 \([^\n]*rx11_curses_module_1[^\n]*\)\n$")


if __name__ == "__main__":
    unittest.main()
