"""The tempo clock, `rx11 clock --bpm`, run as a script runs it and from a terminal, against a test
peer on a pseudo-terminal MIDI device."""

import os
import resource
import signal
import subprocess
import termios
import time
import unittest

from harness import LSAN_OPTIONS, RX11, Rx11TestCase, run_plain
from test_commands import Command

TRY_HELP = "Try 'rx11 --help' for more information.\n"
START, CLOCK, CONTINUE, STOP = 0xFA, 0xF8, 0xFB, 0xFC


class TempoClockTest(Rx11TestCase):
    def run_to_peer(self, *args):
        peer = self.peer()
        command = Command([*args, "--midi", peer.path], self.dir)
        deadline = time.monotonic() + 20
        while command.process.poll() is None and time.monotonic() < deadline:
            peer.pump(0.01)
        status, out, err = command.finish()
        return status, out, err, peer.settle(0.1)

    def test_the_clocks_of_its_beats_between_start_and_stop(self):
        status, _, err, heard = self.run_to_peer("clock", "--bpm", "300", "--beats", "4", "--start")
        self.assertEqual(status, 0, err)
        self.assertEqual(heard, bytes([START]) + bytes([CLOCK]) * 96 + bytes([STOP]))
        self.assertEqual(err, "rx11: sent Start, 96 timing clocks (4 beats) at 300 BPM and Stop "
                              "to the RX11\n")

    def test_without_start_only_clocks(self):
        status, _, err, heard = self.run_to_peer("-q", "clock", "--bpm", "250.5", "--beats", "1")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(heard, bytes([CLOCK]) * 24)

    def test_a_signal_sends_the_stop_it_owes_and_ends_with_its_status(self):
        for sig, status in [(signal.SIGINT, 130), (signal.SIGTERM, 143), (signal.SIGQUIT, 131),
                            (signal.SIGUSR1, 138), (signal.SIGALRM, 142)]:
            with self.subTest(signal=sig):
                peer = self.peer()
                # Modes the program's raw ones differ from, to see them given back.
                modes = termios.tcgetattr(peer.slave)
                modes[3] |= termios.ICANON | termios.ECHO
                modes[6][termios.VMIN] = 7
                termios.tcsetattr(peer.slave, termios.TCSANOW, modes)
                before = termios.tcgetattr(peer.slave)
                command = Command(["clock", "--bpm", "200", "--start", "--midi", peer.path],
                                  self.dir)
                self.assertTrue(peer.wait_for(bytes([START, CLOCK, CLOCK, CLOCK])),
                                peer.received.hex(" "))
                self.assertNotEqual(termios.tcgetattr(peer.slave), before, "raw while it runs")
                command.process.send_signal(sig)
                code, _, err = command.finish()
                heard = peer.settle(0.1)
                self.assertEqual(code, status, err)
                self.assertEqual(termios.tcgetattr(peer.slave), before,
                                 "the device's modes given back")
                self.assertEqual(heard[-1], STOP, heard[-5:].hex(" "))
                self.assertEqual(set(heard[1:-1]), {CLOCK})
                clocks = len(heard) - 2
                self.assertRegex(err, r"^rx11: stopped after %d timing clocks \(\d+ beats( and "
                                      r"\d+ clocks?)?\) at 200 BPM; sent Stop\n$" % clocks)

    def test_tempos_it_refuses_send_nothing(self):
        for bpm, shown in [("19.9", "19.9"), ("300.1", "300.1"), ("120.25", "120.25"),
                           ("fast", "fast")]:
            with self.subTest(bpm=bpm):
                peer = self.peer()
                result = run_plain(["clock", "--bpm", bpm, "--beats", "1", "--midi", peer.path])
                self.assertEqual(result.returncode, 64)
                self.assertEqual(result.stderr.decode(),
                                 "rx11: --bpm is a tempo from 20 to 300 with at most one decimal "
                                 "(120.5), not '%s'\n" % shown + TRY_HELP)
                self.assertEqual(peer.settle(0.1), b"")

    def test_a_dry_run_prints_the_messages_at_once(self):
        started = time.monotonic()
        result = run_plain(["clock", "--bpm", "20", "--beats", "10", "--start", "--dry-run"])
        self.assertLess(time.monotonic() - started, 5, "ten beats at 20 BPM take 30 s")
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.decode().splitlines()
        self.assertEqual(lines, ["> FA"] + ["> F8"] * 240 + ["> FC"])

    def test_a_dry_run_of_ten_million_beats_prints_as_it_goes_in_little_memory(self):
        # 240 million clocks held as a list before printing would take gigabytes; printed as
        # they are planned they fit in 128 MiB of address space with the program around them.
        run = ('(ulimit -v 131072; exec "$RX11" --dry-run clock --bpm 120 --beats 10000000 '
               '--start) | %s')
        environment = dict(os.environ, LSAN_OPTIONS=LSAN_OPTIONS, RX11=os.path.abspath(RX11))
        for reader, expected in [("wc -l", b"240000002\n"), ("tail -c 10", b"> F8\n> FC\n")]:
            with self.subTest(reader=reader):
                result = subprocess.run(["bash", "-c", "set -o pipefail; " + run % reader],
                                        env=environment, capture_output=True,
                                        stdin=subprocess.DEVNULL, timeout=120)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.lstrip(), expected)
                self.assertEqual(result.stderr.decode(),
                                 "rx11: dry run: would send Start, 240000000 timing clocks "
                                 "(10000000 beats) at 120 BPM and Stop to the RX11; nothing sent\n")


class StandardInputNoTerminal(Rx11TestCase):
    """`clock --bpm` with standard input that is no terminal: nothing there is a key."""

    def run_with_input(self, stdin):
        """Runs four beats at 300 BPM (0.8 s) to a peer; returns the status, what the peer
        heard and the CPU time the run took."""
        peer = self.peer()
        environment = dict(os.environ, LSAN_OPTIONS=LSAN_OPTIONS)
        environment.pop("RX11_MIDI", None)
        used = resource.getrusage(resource.RUSAGE_CHILDREN)
        process = subprocess.Popen([RX11, "clock", "--bpm", "300", "--beats", "4", "--start",
                                    "--midi", peer.path], cwd=self.dir, env=environment,
                                   stdin=stdin, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while process.poll() is None and time.monotonic() < deadline:
            peer.pump(0.01)
        status = process.wait(timeout=5)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - used.ru_utime) + (after.ru_stime - used.ru_stime)
        return status, peer.settle(0.1), cpu

    def test_dev_null_or_a_pipe_is_not_polled(self):
        whole = bytes([START]) + bytes([CLOCK]) * 96 + bytes([STOP])
        reader, writer = os.pipe()
        self.addCleanup(os.close, reader)
        os.write(writer, b"q+ ")  # would end the run, speed it up and stop it, taken as keys
        ended_reader, ended_writer = os.pipe()
        os.close(ended_writer)  # a pipe at its end: polled, it is always ready
        self.addCleanup(os.close, ended_reader)
        with open(os.devnull, "rb") as null:
            for name, stdin in [("/dev/null", null), ("a pipe with bytes", reader),
                                ("a pipe at its end", ended_reader)]:
                with self.subTest(stdin=name):
                    status, heard, cpu = self.run_with_input(stdin)
                    self.assertEqual(status, 0)
                    self.assertEqual(heard, whole)
                    # Polled, it would be ready at once every time: a core busy the whole run.
                    self.assertLess(cpu, 0.4, "the clock waited without a spin")
        os.close(writer)
        self.assertEqual(os.read(reader, 16), b"q+ ", "the pipe's bytes are left unread")


class LiveTest(Rx11TestCase):
    """The clock run from a terminal: its keys and the tempo line on standard error."""

    def test_keys_change_the_tempo_stop_continue_and_end_the_run(self):
        peer = self.peer()
        rx = self.start("clock", "--bpm", "240", "--start", "--midi", peer.path,
                        stderr_on_terminal=True)
        self.assertTrue(peer.wait_for(bytes([CLOCK]) * 30), peer.received.hex(" "))
        rx.expect("240 BPM  beat ")
        rx.keys("+")
        rx.expect("241 BPM  beat ")
        rx.keys(" ")
        self.assertTrue(peer.wait_for(bytes([STOP])))
        peer.settle(0.3)
        stopped = len(peer.received)
        peer.settle(0.3)
        self.assertEqual(len(peer.received), stopped, "no clocks while stopped")
        rx.keys(" ")
        self.assertTrue(peer.wait_for(bytes([STOP, CONTINUE, CLOCK])), peer.received[-8:].hex(" "))
        rx.keys(">q")
        self.assertEqual(rx.wait_exit(), 130)
        heard = peer.settle(0.1)
        self.assertEqual(heard[0], START)
        self.assertEqual(heard[-1], STOP)
        self.assertRegex("".join(rx.lines()), r"rx11: stopped after \d+ timing clocks .* at 241\.1 BPM; "
                                              r"sent Stop")
        self.assertNotIn("\x1b", bytes(rx.output).decode(), "the tempo line is plain text")

    def test_ctrl_backslash_on_the_terminal_ends_the_run_with_the_stop_it_owes(self):
        peer = self.peer()
        rx = self.start("clock", "--bpm", "300", "--start", "--midi", peer.path)
        self.assertTrue(peer.wait_for(bytes([START, CLOCK, CLOCK, CLOCK])))
        rx.keys("\x1c")  # the terminal raises SIGQUIT
        self.assertEqual(rx.wait_exit(), 128 + signal.SIGQUIT)
        heard = peer.settle(0.1)
        self.assertEqual(heard[-1], STOP)
        self.assertEqual(set(heard[1:-1]), {CLOCK})
        self.assertRegex(rx.stderr(), r"^rx11: stopped after \d+ timing clocks .*; sent Stop\n$")
        modes = termios.tcgetattr(rx.master)
        self.assertTrue(modes[3] & termios.ECHO and modes[3] & termios.ICANON)

    def test_the_terminal_is_as_it_was_after_the_run_however_it_ends(self):
        for ending in (None, signal.SIGQUIT, signal.SIGUSR1):
            with self.subTest(ending=ending):
                peer = self.peer()
                rx = self.start("clock", "--bpm", "300", "--beats", "1" if ending is None else "50",
                                "--midi", peer.path)
                if ending is not None:
                    self.assertTrue(peer.wait_for(bytes([CLOCK]) * 3))
                    os.kill(rx.pid, ending)
                status = rx.wait_exit()
                self.assertEqual(status, 0 if ending is None else 128 + ending,
                                 "ended as by Ctrl-C, with the signal's status")
                modes = termios.tcgetattr(rx.master)
                self.assertTrue(modes[3] & termios.ECHO and modes[3] & termios.ICANON,
                                "the terminal echoes and edits lines again")


if __name__ == "__main__":
    unittest.main()
