"""What a hostile or broken peer does to the whole program: real-time bytes inside a dump,
a device that stalls, input that nobody reads, input without end, a MIDI log that fails."""

import os
import time
import unittest

from harness import PATTERN_SIZE, RECORD, Rx11TestCase

DUMP_REQUEST = bytes([0xF0, 0x43, 0x20, 0x7E, 0xF7])


def pattern_dump():
    """A pattern/song dump as an instrument on channel 1 sends it: F0 43 00 7E ... F7."""
    data = bytes((i * 3 + 1) & 0x7F for i in range(PATTERN_SIZE - 5))
    return bytes([0xF0, 0x43, 0x00, 0x7E]) + data + bytes([0xF7])


def with_clock(message, every):
    """A timing clock F8 after every `every` bytes, as a sequencer merged into the cable puts it."""
    out = bytearray()
    for start in range(0, len(message), every):
        out += message[start:start + every] + b"\xf8"
    return bytes(out)


class RealTimeBytesInADump(Rx11TestCase):
    def test_a_dump_with_a_clock_every_400_bytes_is_stored_whole(self):
        path = self.init_bank_file()
        peer = self.peer()
        rx = self.start("--midi", peer.path)
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("1")
        rx.expect("Select 1-4, Q to Quit : ")
        rx.keys("2")
        self.assertTrue(peer.wait_for(DUMP_REQUEST), peer.received.hex())
        dump = pattern_dump()
        wire = with_clock(dump, 400)
        for start in range(0, len(wire), 1024):
            peer.send(wire[start:start + 1024])
            rx.pump(0)
        rx.expect("Select a Pattern/Song Bank Number (0-9, Q to Quit) : ")
        rx.keys("2")
        rx.expect("Enter Data Bank Description (Up to 25 Characters) : ")
        rx.keys("clocked\r")
        self.wait_for_dump_menu(rx)
        with open(path, "rb") as f:
            record = f.read()[2 * RECORD:3 * RECORD]
        self.assertEqual(record[:PATTERN_SIZE].hex(), dump.hex())
        rx.keys("q")
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0)


class KeyDuringAStalledSend(Rx11TestCase):
    """A peer that stops reading while the program sends three stored dumps, more than a
    pseudo terminal holds (about 20 KiB), so that the last send waits for room; a key comes
    0.5 s into that wait."""

    SENDS = 3

    def start_stalled_send(self):
        path = self.init_bank_file()
        self.dump = pattern_dump()
        with open(path, "r+b") as f:
            f.write(self.dump)
        peer = self.peer()
        rx = self.start("--midi", peer.path)
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("1")
        rx.expect("Select 1-4, Q to Quit : ")
        rx.keys("10" * self.SENDS)
        time.sleep(0.5)
        rx.keys("x")
        return peer, rx, time.monotonic()

    def test_the_send_completes_when_the_peer_reads_again_within_the_limit(self):
        peer, rx, key_at = self.start_stalled_send()
        time.sleep(max(0.0, key_at + 1.0 - time.monotonic()))
        expected = self.SENDS * PATTERN_SIZE + 7  # the dumps and the break before them
        received = peer.wait_for_bytes(expected, timeout=10)
        self.assertIsNone(rx.process.poll(), rx.stderr())
        self.assertEqual(len(received), expected)
        self.assertEqual(received[7:], self.dump * self.SENDS)
        self.wait_for_dump_menu(rx)
        rx.keys("q")
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0, rx.stderr())

    def test_a_peer_that_never_reads_again_is_not_responding_after_the_limit(self):
        peer, rx, key_at = self.start_stalled_send()
        self.assertEqual(rx.wait_exit(), 69)
        self.assertGreater(time.monotonic() - key_at, 1.4)
        self.assertEqual(rx.stderr(), "rx11: MIDI device %s is not responding\n" % peer.path)
        self.assertIn(b"\x1b[?1049l", bytes(rx.output))


if __name__ == "__main__":
    unittest.main()
