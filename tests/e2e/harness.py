"""What the end-to-end tests share: the built rx11 in an 80x25 pseudo terminal with its screen
read through pyte, a MidiPeer on the far side of a pseudo-terminal MIDI device (the program
opens its path with --midi), the program without a terminal, and a test case that cleans up
after them.
"""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

import pty_driver
from pty_driver import COLUMNS, ROWS, MidiPeer

RX11 = os.environ.get("RX11_BIN") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "rx11")

# RX11.DAT: a record a bank, the pattern/song dump first and its description after it.
RECORD = 8458
PATTERN_SIZE = 8210
PATTERN_DESC = 8210
# The request for a pattern/song dump from device number 1.
PATTERN_REQUEST = bytes([0xF0, 0x43, 0x20, 0x7E, 0xF7])


def pattern_dump(step, offset):
    """A whole pattern/song dump as an instrument on channel 1 sends it: F0 43 00 7E 40 0A, the
    data bytes (i * step + offset) & 7F, the checksum they need, F7."""
    count = PATTERN_SIZE - 8
    data = bytes((i * step + offset) & 0x7F for i in range(count))
    return bytes([0xF0, 0x43, 0x00, 0x7E, count >> 7, count & 0x7F]) + data + bytes(
        [-sum(data) & 0x7F, 0xF7])


# For builds with the address sanitizer: what the libraries keep until the process ends.
LSAN_OPTIONS = "print_suppressions=0:suppressions=" + os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "lsan_suppressions.txt")


class Rx11(pty_driver.Program):
    """The built program in an 80x25 pseudo terminal; the simulated instrument answers at once
    unless `env` says otherwise."""

    def __init__(self, args=(), cwd=None, env=None, rows=ROWS, columns=COLUMNS,
                 stderr_on_terminal=False):
        cwd = cwd or tempfile.mkdtemp(prefix="rx11-e2e-")
        changes = {"RX11_SIM_FAST": "1", "LSAN_OPTIONS": os.environ.get("LSAN_OPTIONS",
                                                                       LSAN_OPTIONS)}
        changes.update(env or {})
        super().__init__(RX11, list(args), cwd, pty_driver.environment(changes), rows, columns,
                         stderr_on_terminal)
        self.cwd = cwd


def run_plain(args, cwd=None, env=None, timeout=10):
    """Runs rx11 without a terminal; returns the CompletedProcess."""
    environment = dict(os.environ)
    environment.pop("RX11_MIDI", None)
    environment.pop("RX11_FILE", None)
    environment.setdefault("LSAN_OPTIONS", LSAN_OPTIONS)
    environment.update(env or {})
    return subprocess.run([RX11, *args], cwd=cwd, env=environment, capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=timeout)


def send_in_pieces(peer, rx, data, piece=1024):
    """Sends `data` to the program `piece` bytes at a time, reading its screen between pieces so
    that it never waits on a full terminal while it takes them."""
    for start in range(0, len(data), piece):
        peer.send(data[start:start + piece])
        rx.pump(0)


class Rx11TestCase(unittest.TestCase):
    """Cleans up programs, peers and scratch directories a test starts."""

    def setUp(self):
        self._programs, self._peers = [], []
        self.dir = tempfile.mkdtemp(prefix="rx11-e2e-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def tearDown(self):
        for program in self._programs:
            program.close()
        for peer in self._peers:
            peer.close()

    def peer(self):
        peer = MidiPeer()
        self._peers.append(peer)
        return peer

    def start(self, *args, **kwargs):
        kwargs.setdefault("cwd", self.dir)
        program = Rx11(args, **kwargs)
        self._programs.append(program)
        return program

    def wait_for_dump_menu(self, rx, timeout=10.0):
        """Waits until the dump menu is drawn again on a cleared screen (the last rows gone)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if rx.line(9) == "Select 1-4, Q to Quit :" and rx.lines()[9:] == [""] * 16:
                return
            rx.pump(0.05)
        self.fail("the menu is not drawn again:\n" + rx.text())

    def start_pattern_capture(self, peer):
        """The program on `peer`, taken from its main menu into a capture of a pattern/song dump;
        returned once its dump request has reached the peer."""
        rx = self.start("--midi", peer.path)
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("1")
        rx.expect("Select 1-4, Q to Quit : ")
        rx.keys("2")
        self.assertTrue(peer.wait_for(PATTERN_REQUEST), peer.received.hex())
        return rx

    def init_bank_file(self):
        result = run_plain(["--init"], cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        return os.path.join(self.dir, "RX11.DAT")
