"""The commands that send the RX11's settings and real-time messages, run as a script runs
them, against a test peer on a pseudo-terminal MIDI device."""

import os
import time
import unittest

from harness import Rx11TestCase, run_plain
from test_commands import Command

BREAK = bytes.fromhex("F0 43 10 03 7E 00 F7")
TRY_HELP = "Try 'rx11 --help' for more information.\n"

SETUP = """\
# a kit for a test
drum all channel 10   # every drum
volume 50

instrument SD2 HI-TUNE-3
\tmetronome 5 accented\r
"""


def messages(data):
    """The MIDI messages in `data`: a status byte with the data bytes after it (a
    system-exclusive message to its F7)."""
    found, i = [], 0
    while i < len(data):
        end = i + 1
        while end < len(data) and data[end] < 0x80:
            end += 1
        if data[i] == 0xF0 and end < len(data) and data[end] == 0xF7:
            end += 1
        found.append(bytes(data[i:end]))
        i = end
    return found


def logged(out):
    """The messages of a dry run's output (`> F0 43 ...` lines)."""
    return [bytes.fromhex(line[2:]) for line in out.splitlines()]


class ControlCommandTestCase(Rx11TestCase):
    def rx11(self, *args, env=None):
        result = run_plain(list(args), cwd=self.dir, env=env)
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def write(self, name, text):
        with open(os.path.join(self.dir, name), "w", newline="") as f:
            f.write(text)

    def sent_to_peer(self, *args):
        """Runs the command against a peer that reads as fast as it can; returns its status,
        its standard error, and each message with the time its last byte arrived."""
        peer = self.peer()
        command = Command([*args, "--midi", peer.path], self.dir)
        arrivals, data = [], bytearray()
        deadline = time.monotonic() + 15
        while command.process.poll() is None and time.monotonic() < deadline:
            if peer.pump(0.001):
                data += peer.take()
                arrivals.append((len(data), time.monotonic()))
        status, _, err = command.finish()
        data += peer.settle(0.1)
        ends, at = [], 0
        for message in messages(data):
            at += len(message)
            ends.append((message, next((t for n, t in arrivals if n >= at), time.monotonic())))
        return status, err, ends


class ApplyTest(ControlCommandTestCase):
    def test_sends_the_break_then_each_setting_in_file_order_pause_apart(self):
        self.write("kit.setup", SETUP)
        status, err, sent = self.sent_to_peer("apply", "kit.setup", "--pause", "150")
        self.assertEqual(status, 0, err)
        expected = [BREAK] + [bytes([0xF0, 0x43, 0x10, 0x03, drum, 9, 0xF7]) for drum in range(16)]
        expected += [bytes.fromhex("F0 43 10 03 73 32 F7"), bytes.fromhex("F0 43 10 03 75 05 F7"),
                     bytes.fromhex("F0 43 10 03 7F 25 F7")]
        self.assertEqual([m for m, _ in sent], expected)
        # Each message after the first comes the pause after the one before it, give or take
        # the peer's own timing on a loaded machine (its reads are stamped as they return).
        gaps = [later - earlier for (_, earlier), (_, later) in zip(sent, sent[1:])]
        self.assertGreaterEqual(min(gaps), 0.150 - 0.010, gaps)
        self.assertEqual(err, "rx11: sent the break and 19 parameter changes of kit.setup on "
                              "system-exclusive channel 1 to the RX11\n")

    def test_a_dry_run_prints_exactly_what_a_run_delivers(self):
        self.write("kit.setup", SETUP)
        for args in (["apply", "kit.setup", "--channel", "12", "--pause", "0"],
                     ["set", "drum", "HH-CLOSED", "pan", "3", "--pause", "0"],
                     ["set", "instrument", "9", "2"],
                     ["song", "4"], ["start"], ["stop"], ["continue"], ["break"], ["clock"]):
            with self.subTest(args=args):
                status, out, err = self.rx11("--dry-run", *args, "--midi", "/nonexistent/midi")
                self.assertEqual(status, 0, err)
                self.assertIn("dry run", err)
                status, err, sent = self.sent_to_peer(*args)
                self.assertEqual(status, 0, err)
                self.assertEqual(logged(out), [m for m, _ in sent])

    def test_what_is_not_right_is_refused_and_nothing_reaches_the_instrument(self):
        self.write("bad.setup", "volume 5\n# fine\ndrum all note 12\n")
        self.write("empty.setup", "# nothing here\n")
        cases = [
            (["set", "drum", "A", "note", "12"], 64,
             "rx11: a drum's note is a number from 36 to 99, not 12\n" + TRY_HELP),
            (["set", "volume"], 64, "rx11: volume needs a number from 0 to 63\n" + TRY_HELP),
            (["song", "10"], 64, "rx11: a song is a number from 0 to 9, not 10\n" + TRY_HELP),
            (["apply", "bad.setup"], 65,
             "rx11: bad.setup:3: a drum's note is a number from 36 to 99, not 12\n"),
            (["apply", "empty.setup"], 65, "rx11: empty.setup holds no setting\n"),
            (["apply", "missing.setup"], 66, "rx11: there is no missing.setup\n"),
        ]
        for args, expected_status, message in cases:
            with self.subTest(args=args):
                peer = self.peer()
                status, out, err = self.rx11(*args, "--midi", peer.path)
                self.assertEqual((status, out, err), (expected_status, "", message))
                self.assertEqual(peer.settle(0.1), b"")

    def test_quiet_and_options_after_the_words(self):
        status, err, sent = self.sent_to_peer("-q", "set", "metronome", "31", "accented",
                                              "--channel", "2")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual([m for m, _ in sent],
                         [bytes.fromhex("F0 43 11 03 7E 00 F7"),
                          bytes.fromhex("F0 43 11 03 7F 3F F7")])


if __name__ == "__main__":
    unittest.main()
