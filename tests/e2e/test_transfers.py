"""Transfers the user can follow: a dump sent to a device that takes it at the MIDI wire rate,
a reply that never comes, a capture stopped by a key, a bank that holds no whole dump, a device
that stops taking bytes in the middle of a send; and the pace of the cable kept by the program
itself, on a device that would take everything at once."""

import os
import re
import select
import subprocess
import time
import unittest

import harness
from harness import PATTERN_SIZE, Rx11TestCase, RX11, LSAN_OPTIONS

WIRE_BYTE_S = 10 / 31250  # 3125 bytes a second
SYSEX_BREAK = bytes([0xF0, 0x43, 0x10, 0x03, 0x7E, 0x00, 0xF7])
DUMP_REQUEST = bytes([0xF0, 0x43, 0x20, 0x7E, 0xF7])
SENDING = "Sending Pattern/Song Data Dump to RX11"
BANK_PROMPT = "Select a Pattern/Song Bank Number (0-9, Q to Quit) :"
SENT = re.compile(r"^Sent (\d+) of 8210 bytes$")


def pattern_dump():
    return harness.pattern_dump(11, 5)


class Transfers(Rx11TestCase):
    def bank_file_with_dump(self):
        path = self.init_bank_file()
        self.dump = pattern_dump()
        with open(path, "r+b") as f:
            f.write(self.dump)
        with open(path, "rb") as f:
            self.stored = f.read()
        return path

    def at_dump_menu(self, peer):
        rx = self.start("--midi", peer.path)
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("1")
        rx.expect("Select 1-4, Q to Quit : ")
        self.assertTrue(peer.wait_for(SYSEX_BREAK))
        peer.take()
        return rx

    def start_send_into_full_device(self):
        """Bank 0 sent to a device that is full when the send begins: the program must wait
        for room from its first byte."""
        self.path = self.bank_file_with_dump()
        peer = self.peer()
        rx = self.at_dump_menu(peer)
        rx.keys("1")
        rx.expect(BANK_PROMPT)
        filler = peer.fill()
        rx.keys("0")
        return peer, rx, filler

    def sent_counts(self, rx):
        match = SENT.match(rx.line(12))
        return int(match.group(1)) if match else None

    def test_a_dump_sent_at_the_wire_rate_shows_its_count_until_the_last_byte_has_gone(self):
        peer, rx, filler = self.start_send_into_full_device()
        # What the device holds leaves at 3125 bytes a second, the filler first.
        got = bytearray()
        counts = set()
        start = time.monotonic()
        while not (rx.line(9) == "Select 1-4, Q to Quit :" and rx.lines()[9:] == [""] * 16):
            self.assertLess(time.monotonic() - start, 20, rx.text())
            allowed = 1 + int((time.monotonic() - start) / WIRE_BYTE_S)
            ready = select.select([peer.master, rx.master], [], [], WIRE_BYTE_S)[0]
            if peer.master in ready and allowed > len(got):
                got += os.read(peer.master, allowed - len(got))
            if rx.master in ready:
                self.assertIsNotNone(rx.pump(0), rx.stderr())
                if SENDING in rx.text() and self.sent_counts(rx) is not None:
                    counts.add(self.sent_counts(rx))
        # The menu is back: the device takes nothing more, and holds what is left to go.
        peer.stop_output()
        got += peer.settle()
        peer.resume_output()
        self.assertEqual(bytes(got), filler + self.dump)
        between = [k for k in counts if 0 < k < PATTERN_SIZE]
        self.assertGreaterEqual(len(between), 3, sorted(counts))
        # At 3125 bytes a second the send takes 2.6 s: the menu came back only after that.
        self.assertGreater(time.monotonic() - start, 2.5)

    def test_a_device_that_stops_taking_bytes_shows_how_far_the_send_got_then_is_not_responding(
            self):
        peer, rx, filler = self.start_send_into_full_device()
        # Room for 4 KiB of the dump, then the device takes nothing more.
        taken = 0
        while taken < 4096:
            self.assertTrue(select.select([peer.master], [], [], 5)[0])
            taken += len(os.read(peer.master, 4096 - taken))
        self.assertTrue(rx.wait_until(lambda: (self.sent_counts(rx) or 0) > 0, timeout=5),
                        rx.text())
        rx.settle(0.5)
        shown = self.sent_counts(rx)
        self.assertIsNotNone(shown, rx.text())
        self.assertLess(shown, PATTERN_SIZE)
        self.assertIn(SENDING, rx.text())
        self.assertIsNone(rx.poll(), rx.stderr())
        self.assertEqual(rx.wait_exit(), 69)
        self.assertEqual(rx.stderr(), "rx11: MIDI device %s is not responding\n" % peer.path)
        with open(self.path, "rb") as f:
            self.assertEqual(f.read(), self.stored)
        # What reached the device is the dump's beginning, and at most the 63 bytes that the
        # program gathers for one write short of the count shown.
        reached = peer.settle()[len(filler) - taken:]
        self.assertEqual(reached, self.dump[:len(reached)])
        self.assertGreaterEqual(len(reached), shown - 63)

    def test_a_reply_that_never_comes_gets_a_hint_and_q_gives_up(self):
        path = self.init_bank_file()
        with open(path, "rb") as f:
            before = f.read()
        peer = self.peer()
        rx = self.at_dump_menu(peer)
        rx.keys("2")
        self.assertTrue(peer.wait_for(DUMP_REQUEST))
        rx.expect("Loading Pattern/Song Data Dump from RX11")
        hint = "No reply yet: check both MIDI cables and the RX11's channel (1). Q gives up."
        rx.expect(hint, timeout=6)
        self.assertEqual(rx.line(12), hint)
        rx.keys("q")
        self.wait_for_dump_menu(rx)
        rx.keys("q")
        rx.expect("Select 1-9, Q to Quit : ")
        with open(path, "rb") as f:
            self.assertEqual(f.read(), before)

    def test_a_capture_stopped_by_a_key_keeps_its_line_in_view_at_the_bank_list(self):
        self.init_bank_file()
        peer = self.peer()
        rx = self.at_dump_menu(peer)
        rx.keys("2")
        self.assertTrue(peer.wait_for(DUMP_REQUEST))
        peer.send(pattern_dump()[:1500])
        rx.expect("Received 1500 of 8210 bytes")
        rx.keys("x")
        rx.expect(BANK_PROMPT)
        self.assertEqual(rx.line(12), "Stopped after 1500 of 8210 bytes: the rest is FF.")
        rx.keys("q")
        self.wait_for_dump_menu(rx)

    def test_an_empty_bank_is_refused_and_nothing_is_sent(self):
        self.init_bank_file()
        peer = self.peer()
        rx = self.at_dump_menu(peer)
        rx.keys("1")
        rx.expect(BANK_PROMPT)
        rx.keys("0")
        refusal = ("Bank 0 holds no whole Pattern/Song Data Dump: nothing sent. Press a key.")
        rx.expect(refusal)
        self.assertEqual(rx.line(11), refusal)
        rx.keys(" ")
        self.wait_for_dump_menu(rx)
        self.assertEqual(peer.settle(), b"")


class PacedToTheCable(Rx11TestCase):
    def arrivals(self, peer, count, timeout=10.0):
        """Reads as fast as it can until `count` bytes came: each read's time and size."""
        reads, got = [], 0
        deadline = time.monotonic() + timeout
        while got < count and time.monotonic() < deadline:
            if select.select([peer.master], [], [], 0.5)[0]:
                data = os.read(peer.master, 65536)
                reads.append((time.monotonic(), len(data)))
                got += len(data)
        return reads

    def test_a_pause_after_a_dump_counts_from_its_last_byte_on_the_cable(self):
        dump = pattern_dump()
        second = SYSEX_BREAK
        with open(os.path.join(self.dir, "two.syx"), "wb") as f:
            f.write(dump + second)
        peer = self.peer()
        environment = dict(os.environ, LSAN_OPTIONS=LSAN_OPTIONS)
        environment.pop("RX11_MIDI", None)
        send = subprocess.Popen([RX11, "send", "--pause", "100", "two.syx", "--midi", peer.path],
                                cwd=self.dir, env=environment, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        reads = self.arrivals(peer, len(dump) + len(second))
        _, err = send.communicate(timeout=10)
        self.assertEqual(send.returncode, 0, err)
        first_byte = reads[0][0]
        got, last_of_dump, first_of_second = 0, None, None
        for at, size in reads:
            if got < len(dump) <= got + size:
                last_of_dump = at
            if got <= len(dump) < got + size:
                first_of_second = at
            got += size
        self.assertEqual(got, len(dump) + len(second))
        wire = len(dump) * WIRE_BYTE_S
        # The device would have taken the whole dump at once: the program kept to the cable, 25
        # ms ahead of it at most (and the peer may have been late for the first byte).
        self.assertGreater(last_of_dump - first_byte, wire - 0.040)
        # The pause began when the dump's last byte had left at the wire rate: as long after it
        # as --pause says, less what the peer was late for the first byte (a few ms at most,
        # where a pause counted from the program's 25 ms lead would be short by that lead), and
        # not a lead later either.
        self.assertGreaterEqual(first_of_second - (first_byte + wire), 0.095)
        self.assertLess(first_of_second - (first_byte + wire), 0.175)


if __name__ == "__main__":
    unittest.main()
