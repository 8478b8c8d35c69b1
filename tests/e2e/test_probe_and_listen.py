"""Hearing the instrument from the command line, on a pseudo-terminal MIDI device: the dump an
RX11 sends by itself taken with --listen (nothing sent to it), and probe asking each channel in
turn until the one the instrument answers on."""

import os
import signal
import time
import unittest

from harness import PATTERN_SIZE, RECORD
from test_commands import Command, CommandTestCase, dump, request

WAITING = "waiting for the RX11 to send its %s dump (Ctrl-C gives up)"
NOTES = bytes([0x99, 0x24, 0x64, 0xF8, 0x89, 0x24, 0x00])
OTHER_SYSEX = bytes([0xF0, 0x41, 0x10, 0x42, 0x12, 0x00, 0xF7])


def said(rx):
    """What the program wrote on its terminal, its lines as the 80 columns wrapped them joined."""
    return "".join(rx.lines())


class Listening(CommandTestCase):
    def listening(self, *args):
        """rx11 run with its standard error on a terminal, once it says it waits."""
        rx = self.start(*args, "--listen", stderr_on_terminal=True)
        rx.expect(WAITING % ("pattern/song" if "pattern" in args else "parameter"))
        return rx

    def test_backup_stores_the_dump_the_rx11_sends_by_itself_and_sends_nothing(self):
        self.init_bank_file()
        peer = self.peer()
        rx = self.listening("backup", "pattern", "4", "--timeout", "0.5", "--midi", peer.path)
        # Longer than the --timeout: the wait for the dump to begin has no limit.
        time.sleep(1.5)
        sent = dump("pattern", 2, salt=9)
        peer.send(NOTES + OTHER_SYSEX + sent[:3000] + bytes([0xF8]) + sent[3000:])
        self.assertEqual(rx.wait_exit(), 0, rx.text())
        self.assertIn("rx11: saved the pattern/song dump (8210 bytes) into bank 4 of RX11.DAT",
                      said(rx))
        self.assertEqual(self.bank_file()[4 * RECORD:4 * RECORD + PATTERN_SIZE], sent)
        self.assertEqual(peer.settle(0.2), b"", "the RX11 was sent nothing")

    def test_receive_refuses_the_other_kind_and_writes_nothing(self):
        peer = self.peer()
        rx = self.listening("receive", "param", "kit.syx", "--midi", peer.path)
        peer.send(dump("pattern", 0))
        self.assertEqual(rx.wait_exit(), 65, rx.text())
        self.assertIn("rx11: the RX11 sent its pattern/song dump, not its parameter dump",
                      said(rx))
        self.assertFalse(os.path.exists(os.path.join(self.dir, "kit.syx")))
        self.assertEqual(peer.settle(0.2), b"")

    def test_timeout_bounds_a_pause_inside_the_dump(self):
        peer = self.peer()
        rx = self.listening("receive", "param", "kit.syx", "--timeout", "0.5", "--midi",
                            peer.path)
        time.sleep(1)
        peer.send(dump("param", 0)[:100])
        self.assertEqual(rx.wait_exit(), 65, rx.text())
        self.assertIn("stopped after 100 of 196 bytes (nothing for 0.5 s)", said(rx))
        self.assertFalse(os.path.exists(os.path.join(self.dir, "kit.syx")))

    def test_ctrl_c_gives_up_the_wait_with_nothing_written(self):
        self.init_bank_file()
        before = self.bank_file()
        peer = self.peer()
        rx = self.listening("backup", "param", "1", "--midi", peer.path)
        peer.send(NOTES)
        rx.send_signal(signal.SIGINT)
        self.assertEqual(rx.wait_exit(), 130, rx.text())
        self.assertIn("rx11: interrupted after 0 of 196 bytes; bank 1 is as it was", said(rx))
        self.assertEqual(self.bank_file(), before)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "RX11.DAT.bak")))
        self.assertEqual(peer.settle(0.2), b"")


class Probe(CommandTestCase):
    def play_rx11_on(self, peer, command, channel, delay=0.0, timeout=20):
        """Answers each parameter dump request on `channel`, `delay` after it, until the
        command ends; returns its outcome and the requests heard, in order."""
        deadline = time.monotonic() + timeout
        heard = []
        while command.process.poll() is None and time.monotonic() < deadline:
            peer.pump(0.01)
            while len(peer.received) >= 5:
                start = peer.received.find(0xF0)
                if start < 0 or len(peer.received) - start < 5:
                    break
                message = bytes(peer.received[start:start + 5])
                del peer.received[:start + 5]
                heard.append(message)
                if message == request("param", channel):
                    time.sleep(delay)
                    peer.send(NOTES + dump("param", channel, salt=3))
        return command.finish(), heard

    def test_asks_each_channel_once_and_names_the_one_that_answers(self):
        peer = self.peer()
        probe = Command(["probe", "--channel", "3", "--timeout", "0.3", "--midi", peer.path],
                        self.dir)
        (status, out, err), heard = self.play_rx11_on(peer, probe, 10, delay=0.05)
        self.assertEqual(status, 0, err)
        self.assertEqual(heard, [request("param", c) for c in [2, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10]])
        prefix = "rx11: the RX11 answers on system-exclusive channel 11: a parameter dump of " \
                 "196 bytes "
        self.assertTrue(err.startswith(prefix) and err.endswith(" ms after the request\n"), err)
        # The peer hears the request before its last byte has left on the cable by the
        # program's reckoning (1.6 ms for five bytes).
        self.assertGreaterEqual(int(err[len(prefix):].split()[0]), 45)
        self.assertEqual(out, "")

    def test_no_reply_on_any_channel_is_69_with_what_to_check(self):
        peer = self.peer()
        probe = Command(["probe", "--timeout", "0.1", "--midi", peer.path], self.dir)
        (status, _, err), heard = self.play_rx11_on(peer, probe, 16)
        self.assertEqual(status, 69)
        self.assertEqual(err, "rx11: no reply on any of the 16 channels: check both MIDI cables "
                              "and that the RX11's system exclusive is available\n")
        self.assertEqual(heard, [request("param", c) for c in range(16)])

    def test_the_simulated_rx11_on_a_channel_is_found_there(self):
        for args, fast in ((["--timeout", "0.1"], "1"), ([], "0")):
            with self.subTest(fast=fast):
                status, out, err = self.rx11("--midi", "sim:7", "probe", *args,
                                             env={"RX11_SIM_FAST": fast})
                self.assertEqual((status, out), (0, ""), err)
                self.assertRegex(err, r"^rx11: the RX11 answers on system-exclusive channel 7: "
                                      r"a parameter dump of 196 bytes \d+ ms after the request\n$")
        self.init_bank_file()
        status, _, err = self.rx11("--midi", "sim:7", "backup", "param", "1", "--channel", "2",
                                   "--timeout", "0.2")
        self.assertEqual(status, 69, err)
        for device in ("sim:0", "sim:17", "sim:x"):
            with self.subTest(device=device):
                self.assertEqual(self.rx11("--midi", device, "probe"),
                                 (69, "", "rx11: cannot open MIDI device %s: the simulated "
                                          "RX11's channel is a number from 1 to 16\n" % device))


if __name__ == "__main__":
    unittest.main()
