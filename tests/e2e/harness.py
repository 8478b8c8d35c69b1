"""Runs the built rx11 in an 80x25 pseudo terminal and reads its screen with pyte.

A MidiPeer stands on the far side of a pseudo-terminal MIDI device: the program opens the
slave side with --midi, the peer reads and writes the master side.
"""

import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time
import unittest

import pyte

RX11 = os.environ.get("RX11_BIN") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "rx11")

COLUMNS, ROWS = 80, 25

# RX11.DAT: a record a bank, the pattern/song dump first and its description after it.
RECORD = 8458
PATTERN_SIZE = 8210
PATTERN_DESC = 8210

# For builds with the address sanitizer: what the libraries keep until the process ends.
LSAN_OPTIONS = "print_suppressions=0:suppressions=" + os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "lsan_suppressions.txt")


def _set_size(fd, rows, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


def _read_available(fd, wait):
    """Bytes waiting on fd within `wait` seconds; b"" when none; None when closed."""
    ready, _, _ = select.select([fd], [], [], wait)
    if not ready:
        return b""
    try:
        data = os.read(fd, 65536)
    except OSError:
        return None
    return data if data else None


class MidiPeer:
    """The instrument side of a pseudo-terminal MIDI device."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        # Raw on our side too, so bytes pass unchanged before the program sets its mode.
        attrs = termios.tcgetattr(self.slave)
        attrs[0] = attrs[1] = attrs[3] = 0
        attrs[2] = termios.CS8 | termios.CREAD | termios.CLOCAL
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        self.path = os.ttyname(self.slave)
        self.received = bytearray()

    def pump(self, wait=0.0):
        data = _read_available(self.master, wait)
        if data:
            self.received += data
        return data

    def wait_for_bytes(self, count, timeout=5.0):
        """Waits until at least `count` bytes have been received in all."""
        deadline = time.monotonic() + timeout
        while len(self.received) < count and time.monotonic() < deadline:
            self.pump(0.02)
        return bytes(self.received)

    def wait_for(self, pattern, timeout=5.0):
        deadline = time.monotonic() + timeout
        while bytes(pattern) not in self.received and time.monotonic() < deadline:
            self.pump(0.02)
        return bytes(pattern) in self.received

    def settle(self, quiet=0.3):
        """Reads until nothing arrives for `quiet` seconds."""
        while self.pump(quiet):
            pass
        return bytes(self.received)

    def take(self):
        data = bytes(self.received)
        self.received.clear()
        return data

    def send(self, data):
        os.write(self.master, bytes(data))

    def close(self):
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass


class Rx11:
    """The built program in an 80x25 pseudo terminal."""

    def __init__(self, args=(), cwd=None, env=None, rows=ROWS, columns=COLUMNS):
        self.cwd = cwd or tempfile.mkdtemp(prefix="rx11-e2e-")
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.output = bytearray()
        self.master, slave = pty.openpty()
        _set_size(slave, rows, columns)
        environment = dict(os.environ)
        environment.update({"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
                            "RX11_SIM_FAST": "1"})
        environment.pop("RX11_MIDI", None)
        environment.setdefault("LSAN_OPTIONS", LSAN_OPTIONS)
        # A value of None leaves the variable unset.
        for name, value in (env or {}).items():
            if value is None:
                environment.pop(name, None)
            else:
                environment[name] = value
        self.stderr_path = os.path.join(self.cwd, ".stderr")
        with open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(
                [RX11, *args], stdin=slave, stdout=slave, stderr=err, cwd=self.cwd,
                env=environment, start_new_session=True,
                preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        self.status = None

    # Screen ------------------------------------------------------------------------------

    def pump(self, wait=0.05):
        data = _read_available(self.master, wait)
        if data:
            self.output += data
            self.stream.feed(data)
        return data

    def lines(self):
        return [line.rstrip() for line in self.screen.display]

    def line(self, row):
        """Screen row 1-25, without trailing blanks."""
        return self.screen.display[row - 1].rstrip()

    def text(self):
        return "\n".join(self.lines())

    def raw_text(self):
        """The screen with trailing blanks kept, so that a prompt's closing blank can be found."""
        return "\n".join(self.screen.display)

    def wait_for(self, text, timeout=5.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if text in self.raw_text():
                return True
            if self.pump(0.05) is None:
                break
        return text in self.raw_text()

    def expect(self, text, timeout=5.0):
        if not self.wait_for(text, timeout):
            raise AssertionError("%r not on the screen:\n%s" % (text, self.text()))

    def settle(self, quiet=0.2):
        while self.pump(quiet):
            pass

    def colours(self, row, column):
        """(text, background) colour names of a cell, 1-based, default colours resolved."""
        char = self.screen.buffer[row - 1][column - 1]
        fg = "white" if char.fg == "default" else char.fg
        bg = "black" if char.bg == "default" else char.bg
        return fg, bg

    def resize(self, rows, columns):
        """Resizes the terminal; the program is told with SIGWINCH."""
        self.screen.resize(rows, columns)
        _set_size(self.master, rows, columns)

    def modes(self):
        """The terminal's modes (termios attributes) as the program left them."""
        return termios.tcgetattr(self.master)

    def cursor(self):
        return self.screen.cursor.x + 1, self.screen.cursor.y + 1

    # Keys and the end ----------------------------------------------------------------------

    def keys(self, data, pause=0.0):
        """Types `data`, byte by byte when `pause` is given. A lone Esc needs a pause after it:
        the program reads an Esc followed at once by more bytes as a key's escape sequence."""
        if isinstance(data, str):
            data = data.encode("utf-8")
        if not pause:
            # One write, as a terminal sends a key's escape sequence.
            os.write(self.master, data)
            return
        for i in range(len(data)):
            os.write(self.master, data[i:i + 1])
            if pause:
                time.sleep(pause)
                self.pump(0)

    def wait_exit(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while self.process.poll() is None and time.monotonic() < deadline:
            self.pump(0.05)
        self.settle(0.05)
        self.status = self.process.wait(timeout=max(0.1, deadline - time.monotonic()))
        return self.status

    def stderr(self):
        with open(self.stderr_path, "rb") as err:
            return err.read().decode("utf-8", "replace")

    def close(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()
        try:
            os.close(self.master)
        except OSError:
            pass


def run_plain(args, cwd=None, env=None, timeout=10):
    """Runs rx11 without a terminal; returns the CompletedProcess."""
    environment = dict(os.environ)
    environment.pop("RX11_MIDI", None)
    environment.setdefault("LSAN_OPTIONS", LSAN_OPTIONS)
    environment.update(env or {})
    return subprocess.run([RX11, *args], cwd=cwd, env=environment, capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=timeout)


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

    def init_bank_file(self):
        result = run_plain(["--init"], cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        return os.path.join(self.dir, "RX11.DAT")
