"""`rx11 monitor`: what a test peer on a pseudo-terminal MIDI device sends, as lines on a pipe
that arrive as the messages do."""

import os
import re
import select
import signal
import time
import unittest

from harness import Rx11TestCase
from test_commands import Command, dump


class Monitor(Rx11TestCase):
    def monitor(self, *args):
        peer = self.peer()
        command = Command(["monitor", *args, "--midi", peer.path], self.dir)
        self.addCleanup(self.end, command)
        self.pending = b""
        # What arrives before the monitor has reset its interface is dropped: it is listening
        # once a start it was sent is shown.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            peer.send(b"\xfa")
            line = self.line(command, 0.1)
            if line is not None:
                self.assertTrue(line.endswith("< FA  start"), line)
                break
        else:
            self.fail("the monitor never showed what it was sent")
        while self.line(command, 0.2) is not None:
            pass
        return peer, command

    @staticmethod
    def end(command):
        if command.process.poll() is None:
            command.process.kill()
            command.process.wait()
        for stream in (command.process.stdout, command.process.stderr):
            stream.close()

    def line(self, command, timeout):
        """The next line on the monitor's standard output, or None when none comes within
        `timeout` seconds."""
        deadline = time.monotonic() + timeout
        out = command.process.stdout.fileno()
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([out], [], [], left)[0]:
                return None
            data = os.read(out, 4096)
            if not data:
                return None
            self.pending += data
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode()

    def expect(self, command, pattern, timeout=2.0):
        line = self.line(command, timeout)
        self.assertIsNotNone(line, f"no line for {pattern!r}")
        self.assertRegex(line, r"^\d+\.\d{3} ")
        self.assertRegex(line, pattern)
        return line

    def clocks(self, peer, bpm, count):
        """`count` timing clocks at `bpm`, each at its own instant from the first."""
        period = 2.5 / bpm
        first = time.monotonic()
        for k in range(count):
            wait = first + k * period - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            peer.send(b"\xf8")
        return time.monotonic()

    def test_each_message_is_a_line_as_it_comes_and_ctrl_c_ends_it_with_0(self):
        peer, command = self.monitor()
        peer.send(bytes.fromhex("99 24 64"))
        self.expect(command, re.escape("< 99 24 64  note on channel 10 note 36 velocity 100") + "$",
                    timeout=1.0)
        peer.send(bytes.fromhex("24 00 F3 03 F2 10 00 FC FE"))
        self.expect(command, re.escape("< 24 00  note off channel 10 note 36 velocity 0"))
        self.expect(command, re.escape("< F3 03  song select 3"))
        self.expect(command, re.escape("< F2 10 00  song position 16"))
        self.expect(command, re.escape("< FC  stop") + "$")
        peer.send(dump("param", 0))
        self.expect(command, re.escape("< F0 43 00 0B 01 3C ...  parameter dump (196 bytes)") + "$")
        damaged = bytearray(dump("pattern", 0))
        damaged[100] ^= 1
        peer.send(damaged)
        self.expect(command, re.escape("< F0 43 00 7E 40 0A ...  pattern/song dump (8210 bytes), "
                                       "damaged"), timeout=4.0)
        cut = dump("param", 0)[:50] + bytes.fromhex("99 26 40")
        peer.send(cut)
        self.expect(command, re.escape("parameter dump (50 bytes), not whole"))
        self.expect(command, re.escape("note on channel 10 note 38 velocity 64"))
        self.assertIsNone(self.line(command, 0.3), "active sensing is not shown")
        command.process.send_signal(signal.SIGINT)
        status, out, err = command.finish()
        self.assertEqual((status, out, err), (0, "", ""))
        peer.read_available()
        self.assertEqual(bytes(peer.received), b"", "the monitor sends nothing")

    def test_clocks_are_shown_as_a_tempo_and_as_stopped_a_beat_after_the_last(self):
        peer, command = self.monitor()
        self.clocks(peer, 120, 24 * 3)
        line = self.expect(command, r"< F8  clock \d+\.\d BPM$")
        self.assertAlmostEqual(float(line.split()[-2]), 120, delta=2)
        last = self.clocks(peer, 150, 24 * 3)
        tempo = [self.line(command, 1.0)]
        while tempo[-1] is not None and "stopped" not in tempo[-1]:
            tempo.append(self.line(command, 1.5))
        self.assertIsNotNone(tempo[-1], "clock stopped comes")
        stopped_after = time.monotonic() - last
        self.assertRegex(tempo[-1], r"^\d+\.\d{3}  clock stopped$")
        self.assertLess(stopped_after, 1.5)
        bpms = [float(l.split()[-2]) for l in tempo[:-1]]
        self.assertTrue(bpms, "the new tempo is shown")
        self.assertAlmostEqual(bpms[-1], 150, delta=2)
        self.assertIsNone(self.line(command, 1.0), "nothing more while nothing comes")
        command.process.send_signal(signal.SIGTERM)
        self.assertEqual(command.finish()[0], 143)

    def test_a_setup_file_names_the_drums_it_places(self):
        with open(os.path.join(self.dir, "kit.setup"), "w") as f:
            f.write("drum BD1 note 36\ndrum HH-CLOSED channel 11 # on its own channel\n")
        peer, command = self.monitor("--setup", "kit.setup")
        peer.send(bytes.fromhex("99 24 64 9A 30 50 99 30 50"))
        self.expect(command, re.escape("note on channel 10 note 36 velocity 100 BD1") + "$")
        self.expect(command, re.escape("note on channel 11 note 48 velocity 80 HH-CLOSED") + "$")
        self.expect(command, re.escape("note on channel 10 note 48 velocity 80") + "$")
        command.process.send_signal(signal.SIGINT)
        self.assertEqual(command.finish()[0], 0)

    def test_a_reader_that_goes_ends_it_with_the_output_status(self):
        peer, command = self.monitor()
        command.process.stdout.close()
        peer.send(bytes.fromhex("99 24 64"))
        status = command.process.wait(timeout=10)
        err = command.process.stderr.read().decode()
        self.assertEqual((status, err), (74, "rx11: cannot write the output: Broken pipe\n"))

    def test_a_missing_setup_file_is_refused_before_the_device_is_opened(self):
        command = Command(["monitor", "--setup", "none.setup", "--midi", "/dev/null/none"],
                          self.dir)
        status, out, err = command.finish()
        self.assertEqual(status, 66, err)
        self.assertIn("none.setup", err)


if __name__ == "__main__":
    unittest.main()
