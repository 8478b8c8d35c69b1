"""The MIDI connection through the whole program: the log, a device that hangs up, the
simulated instrument answering a capture."""

import glob
import os
import unittest

from harness import PATTERN_SIZE, RECORD, Rx11TestCase, run_plain

BREAK = "F0 43 10 03 7E 00 F7"


def parameter_dump(fill):
    data = [fill] * 188
    checksum = -sum(data) & 0x7F
    return bytes([0xF0, 0x43, 0x00, 0x0B, 0x01, 0x3C, *data, checksum, 0xF7])


def hex_line(prefix, data):
    return prefix + " ".join("%02X" % b for b in data)


class MidiLog(Rx11TestCase):
    def save_parameter_dump(self, rx):
        rx.keys("1")
        rx.expect("Select 1-4")
        rx.keys("4")
        rx.expect("Loading Parameter Data Dump from RX11")

    def finish_save(self, rx):
        rx.expect("Bank Number (0-9, Q to Quit) : ")
        rx.keys("0")
        rx.expect("Enter Data Bank Description")
        rx.keys("logged\r")
        rx.expect("Select 1-4")
        rx.keys("q")
        rx.expect("Select 1-9")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0)

    def read_log(self):
        with open(os.path.join(self.dir, "midi.log")) as log:
            return log.read()

    def test_every_message_each_way_is_one_line(self):
        self.init_bank_file()
        with open(os.path.join(self.dir, "midi.log"), "w") as log:
            log.write("earlier run\n")
        peer = self.peer()
        rx = self.start("--midi", peer.path, "--midi-log", "midi.log")
        rx.expect("Select 1-9")
        self.save_parameter_dump(rx)
        self.assertTrue(peer.wait_for([0xF0, 0x43, 0x20, 0x0B, 0xF7]), peer.received.hex())
        dump = parameter_dump(0x15)
        peer.send(dump)
        self.finish_save(rx)
        self.assertEqual(self.read_log(), "\n".join([
            "earlier run",
            "> " + BREAK,
            "> F0 43 20 0B F7",
            hex_line("< ", dump),
        ]) + "\n")

    def test_the_simulated_instrument_answers_with_a_valid_dump(self):
        self.init_bank_file()
        rx = self.start("--midi-log", "midi.log", "7")
        rx.expect("Select 1-9")
        self.save_parameter_dump(rx)
        self.finish_save(rx)
        lines = self.read_log().splitlines()
        self.assertEqual(lines[:2], ["> F0 43 16 03 7E 00 F7", "> F0 43 26 0B F7"])
        self.assertEqual(len(lines), 3, lines)
        reply = bytes.fromhex(lines[2][2:])
        self.assertEqual(lines[2][:2], "< ")
        self.assertEqual(len(reply), 196)
        self.assertEqual(reply[:6], bytes([0xF0, 0x43, 0x06, 0x0B, 0x01, 0x3C]))
        self.assertEqual(reply[-1], 0xF7)
        self.assertEqual(sum(reply[6:-1]) & 0x7F, 0)


class SimulatedPace(Rx11TestCase):
    """The simulated instrument sends its pattern/song dump at 3125 bytes a second, 2.6 s for
    the 8210 bytes, unless RX11_SIM_FAST is 1: then the whole dump is there at once."""

    # (RX11_SIM_FAST, None: not set; whether the dump comes at the wire rate)
    CASES = [("1", False), (None, True), ("0", True), ("yes", True)]

    def capture_cut_short_at_once(self, fast):
        """Saves a pattern/song dump into bank 3, typing 3 as soon as the loading message
        shows; returns the dump stored."""
        with open(os.path.join(self.dir, "RX11.DAT"), "wb") as f:
            f.write(bytes(10 * RECORD))
        rx = self.start(env={"RX11_SIM_FAST": fast})
        rx.expect("Select 1-9")
        rx.keys("1")
        rx.expect("Select 1-4")
        rx.keys("2")
        rx.expect("Loading Pattern/Song Data Dump from RX11")
        rx.keys("3")
        rx.expect("Enter Data Bank Description")
        rx.keys("paced\r")
        self.wait_for_dump_menu(rx)
        rx.keys("q")
        rx.expect("Select 1-9")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0)
        with open(os.path.join(self.dir, "RX11.DAT"), "rb") as f:
            return f.read()[3 * RECORD:3 * RECORD + PATTERN_SIZE]

    def test_replies_come_at_the_wire_rate_unless_told_to_come_at_once(self):
        whole = None
        for fast, paced in self.CASES:
            with self.subTest(RX11_SIM_FAST=fast):
                stored = self.capture_cut_short_at_once(fast)
                if not paced:
                    # The program shows the loading message only once it has the whole dump.
                    self.assertNotIn(0xFF, stored)
                    self.assertEqual(stored[-1], 0xF7)
                    whole = stored
                    continue
                # The key ended the capture long before the dump was through: a beginning of
                # it, then FF for every byte that had not come.
                captured = stored.find(0xFF)
                self.assertGreaterEqual(captured, 0)
                self.assertEqual(stored,
                                 whole[:captured] + bytes([0xFF]) * (PATTERN_SIZE - captured))


class DeviceFailure(Rx11TestCase):
    def test_a_device_that_hangs_up_ends_the_program_with_74(self):
        peer = self.peer()
        rx = self.start("--midi", peer.path)
        rx.expect("Select 1-9")
        peer.close()
        rx.keys("4")
        self.assertEqual(rx.wait_exit(), 74)
        self.assertEqual(rx.stderr(), "rx11: MIDI device %s failed: the device hung up\n" % peer.path)
        self.assertIn(b"\x1b[?1049l", bytes(rx.output))


class ListMidi(Rx11TestCase):
    @unittest.skipIf(glob.glob("/dev/snd/midiC*D*") + glob.glob("/dev/midi*"),
                     "this machine has raw MIDI nodes")
    def test_nothing_to_list_is_said_in_one_line(self):
        # A JACK server of that name runs nowhere.
        result = run_plain(["--list-midi"], env={"JACK_DEFAULT_SERVER": "rx11-e2e-none-%d"
                                                 % os.getpid()})
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.decode().splitlines()
        self.assertEqual(lines[-2], "no MIDI ports or devices found")
        self.assertEqual(lines[-3], "jack: not available: no JACK server is running")
        self.assertEqual(lines[-1], "sim   the built-in simulated RX11, on every channel "
                                    "(sim:C: on channel C, 1-16, only)")


if __name__ == "__main__":
    unittest.main()
