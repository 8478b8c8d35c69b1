"""What a hostile or broken peer does to the whole program: real-time bytes inside a dump,
a device that stalls, input that nobody reads, input without end, a MIDI log that fails."""

import fcntl
import os
import pty
import signal
import subprocess
import termios
import time
import unittest

import harness
import jack_peer
from harness import LSAN_OPTIONS, PATTERN_SIZE, RECORD, RX11, Rx11TestCase

PARAM_DUMP = 8236
PARAM_SIZE = 196

SYSEX_BREAK = bytes([0xF0, 0x43, 0x10, 0x03, 0x7E, 0x00, 0xF7])


def pattern_dump():
    return harness.pattern_dump(3, 1)


def parameter_dump(fill):
    data = [fill] * 188
    checksum = -sum(data) & 0x7F
    return bytes([0xF0, 0x43, 0x00, 0x0B, 0x01, 0x3C, *data, checksum, 0xF7])


def resident_kib(pid):
    """The process's resident memory, from /proc."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS for %d" % pid)


def fresh_terminal_modes():
    """The modes of a new pseudo terminal: what the program's terminal had before it ran."""
    master, slave = pty.openpty()
    try:
        return termios.tcgetattr(slave)
    finally:
        os.close(master)
        os.close(slave)


# Ways to end the program from outside while it waits, and the status each gives.
INTERRUPTIONS = [
    ("SIGTERM", lambda rx: rx.send_signal(signal.SIGTERM), 128 + signal.SIGTERM),
    ("SIGHUP", lambda rx: rx.send_signal(signal.SIGHUP), 128 + signal.SIGHUP),
    ("SIGUSR1", lambda rx: rx.send_signal(signal.SIGUSR1), 128 + signal.SIGUSR1),
    ("SIGINT", lambda rx: rx.send_signal(signal.SIGINT), 255),
    ("Ctrl-C", lambda rx: rx.keys("\x03"), 255),
]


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
        rx = self.start_pattern_capture(peer)
        dump = pattern_dump()
        wire = with_clock(dump, 400)
        harness.send_in_pieces(peer, rx, wire)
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
    """A peer that has stopped reading, the device full (the program itself hands a device no
    more than the cable carries, so it is filled from the peer's side), so that a send of a
    stored dump waits for room from its first byte; a key comes about 0.5 s into that wait."""

    def start_stalled_send(self):
        path = os.path.join(self.dir, "RX11.DAT")
        if os.path.exists(path):
            os.remove(path)
        self.init_bank_file()
        self.dump = pattern_dump()
        with open(path, "r+b") as f:
            f.write(self.dump)
        peer = self.peer()
        rx = self.start("--midi", peer.path)
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("1")
        rx.expect("Select 1-4, Q to Quit : ")
        self.assertTrue(peer.wait_for(SYSEX_BREAK))
        self.filler = peer.fill()
        self.typed_at = time.monotonic()
        rx.keys("10")
        time.sleep(0.5)
        rx.keys("x")
        return peer, rx

    def test_the_send_completes_when_the_peer_reads_again_within_the_limit(self):
        peer, rx = self.start_stalled_send()
        time.sleep(max(0.0, self.typed_at + 1.5 - time.monotonic()))
        expected = SYSEX_BREAK + self.filler + self.dump
        received = peer.wait_for_bytes(len(expected), timeout=10)
        self.assertIsNone(rx.poll(), rx.stderr())
        self.assertEqual(received, expected)
        self.wait_for_dump_menu(rx)
        rx.keys("q")
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0, rx.stderr())

    def test_a_peer_that_never_reads_again_is_not_responding_after_the_limit(self):
        peer, rx = self.start_stalled_send()
        self.assertEqual(rx.wait_exit(), 69)
        # The limit runs from the first byte the device refused, after the keys were typed.
        self.assertGreater(time.monotonic() - self.typed_at, 1.9)
        self.assertEqual(rx.stderr(), "rx11: MIDI device %s is not responding\n" % peer.path)
        self.assertIn(b"\x1b[?1049l", bytes(rx.output))

    def test_signals_and_ctrl_c_end_the_wait_for_room_at_once(self):
        for name, interrupt, status in INTERRUPTIONS:
            with self.subTest(name):
                peer, rx = self.start_stalled_send()
                interrupt(rx)
                self.assertEqual(rx.wait_exit(), status, rx.stderr())
                self.assertEqual(rx.stderr(), "^C\n" if status == 255 else "")
                self.assertEqual(rx.modes(), fresh_terminal_modes())


class InputWithoutEnd(Rx11TestCase):
    """/dev/zero as the MIDI device: every read gives bytes, so draining what arrived before
    the reset at start-up never finds the end."""

    def start_on_dev_zero(self):
        rx = self.start("--midi", "/dev/zero")
        deadline = time.monotonic() + 5
        while b"\x1b[?1049h" not in rx.output and time.monotonic() < deadline:
            rx.pump(0.05)
        self.assertIn(b"\x1b[?1049h", bytes(rx.output), "the terminal is not taken")
        return rx

    def test_the_device_is_not_responding_within_the_limit(self):
        rx = self.start_on_dev_zero()
        self.assertEqual(rx.wait_exit(timeout=5), 69)
        self.assertEqual(rx.stderr(), "rx11: MIDI device /dev/zero is not responding\n")
        self.assertEqual(rx.modes(), fresh_terminal_modes())

    def test_signals_and_ctrl_c_end_it_with_the_terminal_restored(self):
        for name, interrupt, status in INTERRUPTIONS:
            with self.subTest(name):
                rx = self.start_on_dev_zero()
                time.sleep(0.3)
                interrupt(rx)
                self.assertEqual(rx.wait_exit(timeout=5), status, rx.stderr())
                self.assertEqual(rx.stderr(), "^C\n" if status == 255 else "")
                self.assertIn(b"\x1b[?1049l", bytes(rx.output))
                self.assertEqual(rx.modes(), fresh_terminal_modes())

    def start_command_on_dev_zero(self):
        environment = dict(os.environ, LSAN_OPTIONS=LSAN_OPTIONS)
        environment.pop("RX11_MIDI", None)
        process = subprocess.Popen(
            [RX11, "receive", "pattern", "out.syx", "--midi", "/dev/zero"], cwd=self.dir,
            env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE)
        self.addCleanup(process.kill)
        return process

    def test_a_command_ends_the_same_way_without_a_terminal(self):
        process = self.start_command_on_dev_zero()
        _, err = process.communicate(timeout=10)
        self.assertEqual(process.returncode, 69)
        self.assertEqual(err, b"rx11: MIDI device /dev/zero is not responding\n")
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig):
                process = self.start_command_on_dev_zero()
                time.sleep(0.3)
                process.send_signal(sig)
                _, err = process.communicate(timeout=10)
                self.assertEqual(process.returncode, 128 + sig, err)
                self.assertFalse(os.path.exists(os.path.join(self.dir, "out.syx")))


class MidiLogOnAFifo(Rx11TestCase):
    """--midi-log on a FIFO whose reader the test holds, with a pipe of one page."""

    def start_logging(self):
        path = os.path.join(self.dir, "midi.fifo")
        os.mkfifo(path)
        self.reader = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(self.close_reader)
        fcntl.fcntl(self.reader, fcntl.F_SETPIPE_SZ, 4096)
        rx = self.start("--midi-log", "midi.fifo")
        rx.expect("Select 1-9, Q to Quit : ")
        return rx

    def close_reader(self):
        if self.reader is not None:
            os.close(self.reader)
        self.reader = None

    def assert_ended_with(self, rx, reason):
        self.assertEqual(rx.wait_exit(timeout=10), 74, rx.stderr())
        self.assertEqual(rx.stderr(), "rx11: cannot write the MIDI log midi.fifo: %s\n" % reason)
        self.assertIn(b"\x1b[?1049l", bytes(rx.output))
        self.assertEqual(rx.modes(), fresh_terminal_modes())

    def test_a_reader_that_exits_ends_the_program_at_the_next_line(self):
        rx = self.start_logging()
        rx.keys("5")
        deadline = time.monotonic() + 5
        line = b""
        while not line.endswith(b"\n") and time.monotonic() < deadline:
            try:
                line += os.read(self.reader, 100)
            except BlockingIOError:
                time.sleep(0.02)
        self.assertEqual(line, b"> FA\n")
        self.close_reader()
        rx.keys("6")
        self.assert_ended_with(rx, "Broken pipe")

    def test_a_reader_that_stops_reading_ends_the_program_instead_of_holding_it(self):
        self.init_bank_file()
        rx = self.start_logging()
        rx.keys("1")
        rx.expect("Select 1-4, Q to Quit : ")
        rx.keys("2")  # the simulated RX11's pattern/song dump is a line of 24,630 bytes
        self.assert_ended_with(rx, "its reader stopped reading")


# What a sequencer's clock nobody reads may add to the program: far less than what it sends.
MEMORY_SLACK_KIB = 256


class InputNobodyReads(Rx11TestCase):
    def test_a_flood_at_a_menu_leaves_memory_flat_and_the_next_capture_whole(self):
        path = self.init_bank_file()
        peer = self.peer()
        rx = self.start("--midi", peer.path)
        rx.expect("Select 1-9, Q to Quit : ")
        rx.settle()
        before = resident_kib(rx.pid)
        flags = fcntl.fcntl(peer.master, fcntl.F_GETFL)
        fcntl.fcntl(peer.master, fcntl.F_SETFL, flags | os.O_NONBLOCK)
        offered = 0
        deadline = time.monotonic() + 1.0
        while time.monotonic() < deadline or offered < 256 * 1024:
            try:
                os.write(peer.master, b"\xf8" * 4096)
            except BlockingIOError:
                time.sleep(0.01)
            offered += 4096
        fcntl.fcntl(peer.master, fcntl.F_SETFL, flags)
        self.assertLess(resident_kib(rx.pid) - before, MEMORY_SLACK_KIB)

        rx.keys("1")
        rx.expect("Select 1-4, Q to Quit : ")
        rx.keys("4")
        self.assertTrue(peer.wait_for([0xF0, 0x43, 0x20, 0x0B, 0xF7]), peer.received.hex())
        dump = parameter_dump(0x21)
        peer.send(with_clock(dump, 50))
        rx.expect("Select a Paramater Bank Number (0-9, Q to Quit) : ")
        rx.keys("5")
        rx.expect("Enter Data Bank Description (Up to 25 Characters) : ")
        rx.keys("flooded\r")
        self.wait_for_dump_menu(rx)
        with open(path, "rb") as f:
            stored = f.read()[5 * RECORD + PARAM_DUMP:5 * RECORD + PARAM_DUMP + PARAM_SIZE]
        self.assertEqual(stored, dump)
        rx.keys("q")
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0, rx.stderr())


WHY_NO_JACK = jack_peer.unavailable()


@unittest.skipIf(WHY_NO_JACK, WHY_NO_JACK)
class JackInputNobodyReads(Rx11TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = jack_peer.JackServer("hostile")

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def test_a_clock_flood_at_a_menu_leaves_memory_flat_and_the_next_capture_whole(self):
        path = self.init_bank_file()
        dump = pattern_dump()
        peer = jack_peer.JackPeer("flood peer", self.server.env, dump)
        self.addCleanup(peer.close)
        rx = self.start("--midi", "jack:flood", env=self.server.env)
        rx.expect("Select 1-9, Q to Quit : ")
        # 400 clocks a cycle of 256 frames at 48 kHz: 75,000 bytes a second, the 64 KiB that
        # the program holds for what nobody reads in under a second.
        peer.clock(400)
        time.sleep(1.0)
        before = resident_kib(rx.pid)
        time.sleep(2.0)
        self.assertLess(resident_kib(rx.pid) - before, MEMORY_SLACK_KIB)

        rx.keys("1")
        rx.expect("Select 1-4, Q to Quit : ")
        rx.keys("2")
        rx.expect("Select a Pattern/Song Bank Number (0-9, Q to Quit) : ", timeout=10)
        rx.keys("6")
        rx.expect("Enter Data Bank Description (Up to 25 Characters) : ")
        rx.keys("clock flood\r")
        self.wait_for_dump_menu(rx)
        peer.clock(0)
        with open(path, "rb") as f:
            record = f.read()[6 * RECORD:7 * RECORD]
        self.assertEqual(record[:PATTERN_SIZE].hex(), dump.hex())
        rx.keys("q")
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0, rx.stderr())


if __name__ == "__main__":
    unittest.main()
