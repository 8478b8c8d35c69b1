"""The MIDI connection through the whole program: the log, a device that hangs up, the
simulated instrument answering a capture."""

import os
import unittest

from harness import Rx11TestCase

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


if __name__ == "__main__":
    unittest.main()
