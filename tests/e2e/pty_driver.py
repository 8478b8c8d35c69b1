"""The built rx11 in a pseudo terminal of its own, its screen read with pyte, and the instrument
side of a pseudo-terminal MIDI device: what the end-to-end tests and the benchmarks drive the
program with.

The program is started with posix_spawn, so that the time from exec is not hidden behind a fork
of this interpreter; the pseudo terminal becomes its controlling terminal.
"""

import fcntl
import os
import pty
import select
import signal
import struct
import termios
import time

import pyte

COLUMNS, ROWS = 80, 25


def set_size(fd, rows, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


def set_raw(fd):
    """Raw mode, so that bytes pass unchanged before the program sets its own."""
    attrs = termios.tcgetattr(fd)
    attrs[0] = attrs[1] = attrs[3] = 0
    attrs[2] = termios.CS8 | termios.CREAD | termios.CLOCAL
    termios.tcsetattr(fd, termios.TCSANOW, attrs)


def read_available(fd, wait):
    """Bytes waiting on fd within `wait` seconds; b"" when none; None when closed."""
    ready, _, _ = select.select([fd], [], [], wait)
    if not ready:
        return b""
    try:
        data = os.read(fd, 65536)
    except OSError:
        return None
    return data if data else None


def environment(changes=None):
    """This process's environment for the program: an xterm in a UTF-8 locale, no MIDI
    connection or bank file chosen; then `changes`, where None removes a variable."""
    env = dict(os.environ)
    env.update({"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    env.pop("RX11_MIDI", None)
    env.pop("RX11_FILE", None)
    env.pop("RX11_SIM_FAST", None)
    for name, value in (changes or {}).items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


class Screen(pyte.Screen):
    """pyte's screen with REP (CSI n b: the last character drawn, n times more), which ncurses
    sends for a run of one character where the terminal description offers it, as xterm's
    does; pyte leaves it out."""

    def __init__(self, columns, rows):
        super().__init__(columns, rows)
        self.last_drawn = None

    def draw(self, data):
        super().draw(data)
        if data:
            self.last_drawn = data[-1]

    def repeat_last_drawn(self, count=1, *rest, **kwargs):
        if self.last_drawn is not None:
            self.draw(self.last_drawn * max(count, 1))


class ByteStream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, b="repeat_last_drawn")


class MidiPeer:
    """The instrument side of a pseudo-terminal MIDI device: the program opens `path`, the
    peer reads and writes `master`."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        set_raw(self.slave)
        self.path = os.ttyname(self.slave)
        self.received = bytearray()

    def pump(self, wait=0.0):
        data = read_available(self.master, wait)
        if data:
            self.received += data
        return data

    def read_available(self):
        """Takes everything waiting now."""
        while self.pump(0):
            pass

    def clear(self):
        self.read_available()
        self.received.clear()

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

    def fill(self):
        """Fills the device from a descriptor of the peer's own, a byte at a time, until it
        takes no more (about 20 KiB); returns the bytes, which come before anything the program
        writes after them. The program then waits for room, as on a real interface whose
        buffer is full."""
        fd = os.open(self.path, os.O_WRONLY | os.O_NONBLOCK | os.O_NOCTTY)
        filler = bytearray()
        try:
            while True:
                byte = bytes([len(filler) & 0x7F])
                try:
                    os.write(fd, byte)
                except BlockingIOError:
                    break
                filler += byte
        finally:
            os.close(fd)
        return bytes(filler)

    def stop_output(self):
        """Suspends the device's output, as a terminal's stop does: the program's writes find
        no room until resume_output()."""
        termios.tcflow(self.slave, termios.TCOOFF)

    def resume_output(self):
        termios.tcflow(self.slave, termios.TCOON)

    def close(self):
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass


class Program:
    """A program in a pseudo terminal of `rows` x `columns`, its standard error in
    `cwd`/.stderr, or on the terminal too with `stderr_on_terminal`."""

    def __init__(self, binary, args, cwd, env, rows=ROWS, columns=COLUMNS,
                 stderr_on_terminal=False):
        self.master, slave = pty.openpty()
        set_size(slave, rows, columns)
        slave_path = os.ttyname(slave)
        self.stderr_path = os.path.join(cwd, ".stderr")
        actions = [
            (os.POSIX_SPAWN_OPEN, 0, slave_path, os.O_RDWR, 0),  # becomes the controlling tty
            (os.POSIX_SPAWN_DUP2, 0, 1),
            (os.POSIX_SPAWN_DUP2, 0, 2) if stderr_on_terminal else
            (os.POSIX_SPAWN_OPEN, 2, self.stderr_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC,
             0o644),
        ]
        self.screen = Screen(columns, rows)
        self.stream = ByteStream(self.screen)
        self.output = bytearray()
        self.status = None
        self.read_at = None  # when the latest read from the terminal returned
        here = os.getcwd()
        os.chdir(cwd)
        try:
            self.started = time.perf_counter()
            self.pid = os.posix_spawn(binary, [binary, *args], env, file_actions=actions,
                                      setsid=True)
        finally:
            os.chdir(here)
        os.close(slave)

    # The screen ------------------------------------------------------------------------------

    def pump(self, wait=0.05):
        """Reads what the program wrote within `wait` s; returns the bytes, None at its end."""
        if self.master < 0:
            return None
        data = read_available(self.master, wait)
        if data:
            self.read_at = time.perf_counter()  # before the emulator's work on it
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

    def wait_until(self, shown, timeout=5.0):
        """Pumps until shown() holds or the program ends; returns whether it holds."""
        deadline = time.monotonic() + timeout
        while not shown() and time.monotonic() < deadline:
            if self.pump(0.05) is None:
                break
        return shown()

    def wait_for(self, text, timeout=5.0):
        return self.wait_until(lambda: text in self.raw_text(), timeout)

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
        set_size(self.master, rows, columns)

    def modes(self):
        """The terminal's modes (termios attributes) as the program left them."""
        return termios.tcgetattr(self.master)

    def cursor(self):
        return self.screen.cursor.x + 1, self.screen.cursor.y + 1

    # Keys, signals and the end ---------------------------------------------------------------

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
            time.sleep(pause)
            self.pump(0)

    def hang_up(self):
        """Closes the terminal's master side, as a terminal emulator that is closed does."""
        os.close(self.master)
        self.master = -1

    def send_signal(self, sig):
        os.kill(self.pid, sig)

    def poll(self):
        """The exit status once the program has ended (-N after signal N), else None."""
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
        return self.status

    def wait_exit(self, timeout=10.0):
        """Reads the screen until the program ends; returns its exit status, None when it is
        still running after `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while self.poll() is None and time.monotonic() < deadline:
            if self.pump(0.02) is None:
                time.sleep(0.02)
        self.settle(0.05)
        return self.poll()

    def stderr(self):
        try:
            with open(self.stderr_path, "rb") as err:
                return err.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def close(self):
        if self.poll() is None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
            self.status = -signal.SIGKILL
        if self.master >= 0:
            os.close(self.master)
            self.master = -1
