"""The bank file and the .syx files against what users, administrators and limits do: other
names for the file, a stale lock's removal, planted names, a file-size limit, output that
cannot be written, other owners, and kills."""

import os
import random
import re
import resource
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import pty_driver
from harness import LSAN_OPTIONS, PATTERN_DESC, PATTERN_SIZE, RECORD, RX11, Rx11TestCase, run_plain
from test_commands import dump
from test_main_menu import fresh_terminal_modes

FILE_SIZE = 10 * RECORD
PARAM_DUMP = 8236
PARAM_DESC = 8432
TEMP = re.compile(r".*\.rx11-[A-Za-z0-9]{6}")


def half(data, bank, kind):
    """The dump and the description of a half of a bank, as stored."""
    record = data[bank * RECORD:(bank + 1) * RECORD]
    if kind == "pattern":
        return record[:PATTERN_SIZE], record[PATTERN_DESC + 1:PATTERN_DESC + 1 + record[PATTERN_DESC]]
    return record[PARAM_DUMP:PARAM_DUMP + 196], record[PARAM_DESC + 1:PARAM_DESC + 1 + record[PARAM_DESC]]


def environment(env=None):
    changes = dict(os.environ, LSAN_OPTIONS=LSAN_OPTIONS)
    changes.pop("RX11_MIDI", None)
    changes.update(env or {})
    return changes


def file_size_limit(size):
    """For a child: a file-size limit of `size` bytes, with SIGXFSZ at its default action, as a
    shell started by a login has it (Python starts its children with it ignored)."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


class FileTestCase(Rx11TestCase):
    program = RX11

    def rx11(self, *args, env=None, **kwargs):
        result = subprocess.run([self.program, *args], cwd=self.dir, env=environment(env),
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=30, **kwargs)
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, name="RX11.DAT"):
        with open(self.path(name), "rb") as f:
            return f.read()

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def names(self):
        return sorted(set(os.listdir(self.dir)) - {".stderr"})


class OneFileManyNames(FileTestCase):
    """Imports at once, half through one name of the bank file and half through another, each
    into a half of its own: every one that says it saved did, and no other changed a byte."""

    ROUNDS = 5

    def race(self, setup):
        for round_number in range(self.ROUNDS):
            for name in os.listdir(self.dir):
                os.remove(self.path(name))
            self.assertEqual(run_plain(["--init", "--file", "real.dat"], cwd=self.dir).returncode, 0)
            setup()
            runs = []
            for k in range(20):
                kind, bank = ("pattern", "param")[k % 2], k // 2
                self.write("%d.syx" % k, dump(kind, 0, salt=k))
                name = "RX11.DAT" if k < 10 else "real.dat"
                runs.append((kind, bank, k, subprocess.Popen(
                    [RX11, "import", kind, str(bank), "%d.syx" % k, "--file", name, "--force",
                     "--description", "run %d" % k], cwd=self.dir, env=environment(),
                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)))
            results = [(kind, bank, k, p.wait(timeout=30), p.stderr.read().decode())
                       for kind, bank, k, p in runs]
            for _, _, _, p in runs:
                p.stderr.close()
            data = self.read("real.dat")
            self.assertEqual(len(data), FILE_SIZE)
            for kind, bank, k, status, err in results:
                context = "round %d, run %d: %s" % (round_number, k, err)
                if status == 0:
                    self.assertEqual(half(data, bank, kind), (dump(kind, 0, salt=k), b"run %d" % k),
                                     context)
                else:
                    self.assertEqual(status, 75, context)
                    self.assertRegex(err, r"^rx11: (RX11\.DAT|real\.dat) is in use by another rx11\n$")
                    self.assertEqual(half(data, bank, kind)[1], b"", context)
            self.assertTrue(os.path.islink(self.path("RX11.DAT")))

    def test_a_symbolic_link_and_the_file_it_names_are_one_bank_file(self):
        self.race(lambda: os.symlink("real.dat", self.path("RX11.DAT")))

    def test_a_lock_file_of_any_kind_beside_it_changes_nothing(self):
        def setup():
            os.symlink("real.dat", self.path("RX11.DAT"))
            os.symlink("/nonexistent/x", self.path("RX11.DAT.lock"))
            os.symlink("/nonexistent/x", self.path("real.dat.lock"))
        self.race(setup)


class StaleLockRemoved(FileTestCase):
    def test_removing_a_lock_file_lets_no_command_in_beside_the_menus(self):
        self.init_bank_file()
        self.write("p.syx", dump("pattern", 0, salt=3))
        menus = self.start()
        menus.expect("Select 1-9, Q to Quit : ")
        menus.keys("1")
        menus.expect("Select 1-4, Q to Quit : ")
        in_use = (75, "", "rx11: RX11.DAT is in use by another rx11\n")
        self.assertEqual(self.rx11("import", "pattern", "1", "p.syx"), in_use)
        if os.path.exists(self.path("RX11.DAT.lock")):
            os.remove(self.path("RX11.DAT.lock"))
        self.assertEqual(self.rx11("import", "pattern", "1", "p.syx"), in_use)
        menus.keys("2")
        menus.expect("Select a Pattern/Song Bank Number (0-9, Q to Quit) : ")
        menus.keys("2")
        menus.expect("Enter Data Bank Description (Up to 25 Characters) : ")
        menus.keys("menus\r")
        self.wait_for_dump_menu(menus)
        menus.keys("q")
        menus.expect("Select 1-9, Q to Quit : ")
        menus.keys("q")
        self.assertEqual(menus.wait_exit(), 0)
        data = self.read()
        self.assertEqual(half(data, 2, "pattern")[1], b"menus")
        self.assertEqual(half(data, 1, "pattern"), (bytes(PATTERN_SIZE), b""))
        self.assertEqual(self.rx11("import", "pattern", "1", "p.syx")[0], 0)


class FileSizeLimit(FileTestCase):
    """A limit below the bank file's size: the write fails as a full disk, never as a kill."""

    def test_a_command_says_the_disk_is_full_and_leaves_every_file_as_it_was(self):
        self.init_bank_file()
        self.write("p.syx", dump("pattern", 0))
        limit = file_size_limit(50 * 1024)
        self.assertEqual(
            self.rx11("import", "pattern", "1", "p.syx", preexec_fn=limit),
            (74, "", "rx11: cannot write RX11.DAT: the disk is full; RX11.DAT is as it was\n"))
        self.assertEqual(self.read(), bytes(FILE_SIZE))
        self.assertEqual(self.rx11("receive", "pattern", "x.syx", "--midi", "sim",
                                   env={"RX11_SIM_FAST": "1"}, preexec_fn=file_size_limit(4096)),
                         (74, "", "rx11: cannot write x.syx: File too large\n"))
        os.remove(self.path("RX11.DAT"))
        os.remove(self.path("RX11.DAT.bak"))
        self.assertEqual(self.rx11("--init", preexec_fn=limit),
                         (73, "", "rx11: cannot write RX11.DAT: File too large\n"))
        self.assertEqual(self.names(), ["p.syx"])

    def test_the_menus_end_with_error_101_and_the_terminal_given_back(self):
        self.init_bank_file()
        code = ("import os, resource, signal, sys\n"
                "signal.signal(signal.SIGXFSZ, signal.SIG_DFL)\n"
                "resource.setrlimit(resource.RLIMIT_FSIZE, (51200, 51200))\n"
                "os.execv(sys.argv[1], sys.argv[1:])\n")
        rx = pty_driver.Program("/usr/bin/python3", ["-c", code, os.path.abspath(RX11)], self.dir,
                                pty_driver.environment({"RX11_SIM_FAST": "1",
                                                        "LSAN_OPTIONS": LSAN_OPTIONS}))
        self._programs.append(rx)
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("1")
        rx.expect("Select 1-4, Q to Quit : ")
        rx.keys("2")
        rx.expect("Select a Pattern/Song Bank Number (0-9, Q to Quit) : ")
        rx.keys("1")
        rx.expect("Enter Data Bank Description (Up to 25 Characters) : ")
        rx.keys("big\r")
        self.assertEqual(rx.wait_exit(), 101)
        self.assertEqual(rx.stderr(), "Runtime error 101 at 0004:0001.\n")
        self.assertIn(b"\x1b[?1049l", bytes(rx.output))
        self.assertEqual(rx.modes(), fresh_terminal_modes())
        self.assertEqual(self.read(), bytes(FILE_SIZE))


class OutputThatCannotBeWritten(FileTestCase):
    def test_a_full_standard_output_fails_the_run(self):
        self.init_bank_file()
        for args in (["list"], ["--help"], ["--version"], ["--init", "--file", "new.dat"]):
            with self.subTest(args=args):
                with open("/dev/full", "w") as full:
                    result = subprocess.run([RX11, *args], cwd=self.dir, env=environment(),
                                            stdin=subprocess.DEVNULL, stdout=full,
                                            stderr=subprocess.PIPE, timeout=10)
                self.assertEqual(result.returncode, 74)
                self.assertEqual(result.stderr,
                                 b"rx11: cannot write the output: No space left on device\n")

    def test_a_failure_keeps_its_own_status(self):
        with open("/dev/full", "w") as full:
            result = subprocess.run([RX11, "list"], cwd=self.dir, env=environment(),
                                    stdin=subprocess.DEVNULL, stdout=full, stderr=subprocess.PIPE)
        self.assertEqual(result.returncode, 66)
        self.assertEqual(result.stderr, b"rx11: there is no RX11.DAT; rx11 --init creates one\n")


class NamesAndLitter(FileTestCase):
    def test_a_read_of_nothing_makes_nothing(self):
        root_had = os.path.lexists("/.lock")
        cases = [
            (["list"], 66, "rx11: there is no RX11.DAT; rx11 --init creates one\n"),
            (["export", "pattern", "1", "x.syx"], 66,
             "rx11: there is no RX11.DAT; rx11 --init creates one\n"),
            (["--file", "none.dat", "list"], 66,
             "rx11: there is no none.dat; rx11 --init --file none.dat creates one\n"),
            (["--file", "/", "list"], 66, "rx11: cannot read /: Is a directory\n"),
            (["--file", ".", "list"], 66, "rx11: cannot read .: Is a directory\n"),
        ]
        for args, status, err in cases:
            with self.subTest(args=args):
                self.assertEqual(self.rx11(*args), (status, "", err))
                self.assertEqual(self.names(), [])
        self.assertEqual(os.path.lexists("/.lock"), root_had)
        status, _, err = self.rx11("--file", "", "list")
        self.assertEqual(status, 64)
        self.assertTrue(err.startswith("rx11: option '--file' needs a file name\n"), err)

    def test_a_finished_run_leaves_only_its_files_and_the_users_own(self):
        self.init_bank_file()
        notes = b"notes\n"
        for name in ("RX11.DAT.tmp", "RX11.DAT.bak.tmp", "song.syx.tmp"):
            self.write(name, notes)
        self.write("p.syx", dump("pattern", 0))
        self.assertEqual(self.rx11("import", "pattern", "1", "p.syx")[0], 0)
        self.assertEqual(self.rx11("import", "pattern", "2", "p.syx")[0], 0)
        self.assertEqual(self.rx11("export", "pattern", "1", "song.syx")[0], 0)
        self.assertEqual(self.names(), ["RX11.DAT", "RX11.DAT.bak", "RX11.DAT.bak.tmp",
                                        "RX11.DAT.tmp", "p.syx", "song.syx", "song.syx.tmp"])
        for name in ("RX11.DAT.tmp", "RX11.DAT.bak.tmp", "song.syx.tmp"):
            self.assertEqual(self.read(name), notes)

    def test_names_are_shown_so_that_they_cannot_act_on_the_terminal(self):
        evil = "a\x1b]0;TITLE\x07\n.dat"
        shown = "a?]0;TITLE??.dat"
        self.assertEqual(self.rx11("--init", "--file", evil),
                         (0, "rx11: created %s with ten empty banks\n" % shown, ""))
        self.assertEqual(self.rx11("--init", "--file", evil),
                         (73, "", "rx11: cannot create %s: File exists\n" % shown))
        self.write(evil + ".syx", dump("param", 0))
        self.assertEqual(self.rx11("send", evil + ".syx", "--midi", "sim", "--pause", "0"),
                         (0, "", "rx11: sent 1 message (196 bytes) of %s.syx to the RX11\n" % shown))

    def test_the_bank_file_is_never_replaced_by_a_syx_file(self):
        self.init_bank_file()
        os.symlink("RX11.DAT", self.path("link.syx"))
        for target in ("RX11.DAT", "link.syx"):
            with self.subTest(target=target):
                status, _, err = self.rx11("receive", "pattern", target, "--force", "--midi", "sim",
                                           env={"RX11_SIM_FAST": "1"})
                self.assertEqual((status, err), (73, "rx11: %s is the bank file; the dump goes into "
                                                     "a .syx file of its own\n" % target))
                self.assertEqual(self.read(), bytes(FILE_SIZE))

    def test_what_stands_in_the_way_is_named(self):
        self.init_bank_file()
        self.write("p.syx", dump("pattern", 0))
        # Folders at the names older versions wrote their new files under are in nobody's way.
        os.mkdir(self.path("RX11.DAT.tmp"))
        os.mkdir(self.path("RX11.DAT.bak.tmp"))
        self.assertEqual(self.rx11("import", "pattern", "1", "p.syx")[0], 0)
        for name in ("RX11.DAT.tmp", "RX11.DAT.bak.tmp", "RX11.DAT.bak"):
            os.rmdir(self.path(name)) if os.path.isdir(self.path(name)) else os.remove(self.path(name))
        os.mkdir(self.path("RX11.DAT.bak"))
        os.mkdir(self.path("out.syx"))
        self.assertEqual(self.rx11("import", "pattern", "2", "p.syx"),
                         (73, "", "rx11: cannot make RX11.DAT.bak: RX11.DAT.bak is a directory; "
                                  "RX11.DAT is as it was\n"))
        self.assertEqual(self.rx11("receive", "pattern", "out.syx", "--force", "--midi", "sim"),
                         (73, "", "rx11: cannot write out.syx: out.syx is a directory\n"))
        self.assertEqual(self.names(), ["RX11.DAT", "RX11.DAT.bak", "out.syx", "p.syx"])
        self.assertEqual(os.listdir(self.path("out.syx")), [])


class Owners(FileTestCase):
    """A bank file a group shares, written by a member who does not own it."""

    def setUp(self):
        super().setUp()
        if os.geteuid() != 0:
            self.skipTest("needs root to play two users")
        os.chmod(self.dir, 0o777)
        self.program = self.reachable_copy()
        self.init_bank_file()
        os.chown(self.path("RX11.DAT"), 1234, 5678)
        os.chmod(self.path("RX11.DAT"), 0o664)
        self.write("p.syx", dump("pattern", 0))
        os.chmod(self.path("p.syx"), 0o644)

    def reachable_copy(self):
        """The program where every user may run it: the build may lie in a folder only its
        owner can enter (a checkout in root's home), and the other user must reach it too."""
        folder = tempfile.mkdtemp(prefix="rx11-e2e-bin-")
        self.addCleanup(shutil.rmtree, folder, True)
        os.chmod(folder, 0o755)
        program = os.path.join(folder, "rx11")
        shutil.copy(RX11, program)
        os.chmod(program, 0o755)
        return program

    def as_user(self, groups):
        def become():
            os.setgroups(groups)
            os.setgid(4321)
            os.setuid(4321)
        return become

    def test_a_member_keeps_the_group_and_says_the_owner_could_not_be_kept(self):
        status, _, err = self.rx11("import", "pattern", "1", "p.syx", preexec_fn=self.as_user([5678]))
        self.assertEqual(status, 0, err)
        self.assertEqual(err, "rx11: could not keep the owner and group of RX11.DAT (user 1234, "
                              "group 5678): it now has user 4321, group 5678\n"
                              "rx11: saved the pattern/song dump (8210 bytes) into bank 1 of "
                              "RX11.DAT\n")
        st = os.stat(self.path("RX11.DAT"))
        self.assertEqual((st.st_uid, st.st_gid, st.st_mode & 0o7777), (4321, 5678, 0o664))
        # The undo copy is the file as it was, its owner and group as they were.
        st = os.stat(self.path("RX11.DAT.bak"))
        self.assertEqual((st.st_uid, st.st_gid), (1234, 5678))

    def test_the_owner_and_group_stay_where_the_writer_may_give_them(self):
        self.assertEqual(self.rx11("import", "pattern", "1", "p.syx")[0], 0)
        st = os.stat(self.path("RX11.DAT"))
        self.assertEqual((st.st_uid, st.st_gid, st.st_mode & 0o7777), (1234, 5678, 0o664))

    def test_a_new_syx_file_gets_the_bits_the_umask_leaves(self):
        self.assertEqual(self.rx11("import", "pattern", "1", "p.syx")[0], 0)
        for mask, mode in ((0o077, 0o600), (0o002, 0o664), (0o022, 0o644)):
            with self.subTest(umask=oct(mask)):
                status, _, err = self.rx11("export", "pattern", "1", "%o.syx" % mask,
                                           preexec_fn=lambda m=mask: os.umask(m))
                self.assertEqual(status, 0, err)
                self.assertEqual(os.stat(self.path("%o.syx" % mask)).st_mode & 0o7777, mode)


class KilledInit(FileTestCase):
    KILLS = 60

    def test_a_killed_init_leaves_no_file_or_a_whole_one(self):
        rng = random.Random(7)
        outcomes = {"none": 0, "whole": 0}
        for i in range(self.KILLS):
            for name in os.listdir(self.dir):
                if not TEMP.fullmatch(name):
                    os.remove(self.path(name))
            process = subprocess.Popen([RX11, "--init"], cwd=self.dir, env=environment(),
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0, 0.012))
            process.send_signal(signal.SIGKILL)
            process.wait()
            if os.path.exists(self.path("RX11.DAT")):
                self.assertEqual(self.read(), bytes(FILE_SIZE), "kill %d" % i)
                outcomes["whole"] += 1
            else:
                outcomes["none"] += 1
            left = [name for name in os.listdir(self.dir) if name != "RX11.DAT"]
            self.assertTrue(all(TEMP.fullmatch(name) for name in left), left)
            self.assertLessEqual(len(left), 1, left)
        print("\n%d kills: %s" % (self.KILLS, outcomes))
        for name in os.listdir(self.dir):
            if name == "RX11.DAT":
                os.remove(self.path(name))
        self.assertEqual(self.rx11("--init"), (0, "rx11: created RX11.DAT with ten empty banks\n",
                                               ""))
        self.assertEqual(self.names(), ["RX11.DAT"])


if __name__ == "__main__":
    unittest.main()
