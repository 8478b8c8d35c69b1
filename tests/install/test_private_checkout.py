"""The tests from a checkout in a folder only its owner may enter, as root's home is: the tests
that run the program as another user must still reach it."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from common import LSAN_OPTIONS, RX11, SOURCE_DIR

# The tests that play a second user, and so must run a program that user can reach.
OTHER_USERS = "test_files.Owners"


class PrivateCheckoutTest(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("needs root: only root can run the program as another user")
        # mkdtemp makes the folder 0700, as a home folder is.
        self.home = tempfile.mkdtemp(prefix="rx11-private-home-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.assertEqual(os.stat(self.home).st_mode & 0o777, 0o700)
        self.checkout = os.path.join(self.home, "rx11")
        shutil.copytree(os.path.join(SOURCE_DIR, "tests", "e2e"),
                        os.path.join(self.checkout, "tests", "e2e"),
                        ignore=shutil.ignore_patterns("__pycache__"))
        os.makedirs(os.path.join(self.checkout, "build"))
        self.program = os.path.join(self.checkout, "build", "rx11")
        shutil.copy2(RX11, self.program)

    def test_the_tests_of_other_users_run_and_pass(self):
        env = dict(os.environ, RX11_BIN=self.program, LSAN_OPTIONS=LSAN_OPTIONS)
        result = subprocess.run(["/usr/bin/python3", "-m", "unittest", "-v", OTHER_USERS],
                                cwd=os.path.join(self.checkout, "tests", "e2e"), env=env,
                                capture_output=True, text=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr)
        ran = re.findall(r"^(test_\w+) .* \.\.\. (\w+)", result.stderr, re.MULTILINE)
        self.assertTrue(ran, result.stderr)
        self.assertEqual([outcome for _, outcome in ran if outcome != "ok"], [], result.stderr)


if __name__ == "__main__":
    unittest.main()
