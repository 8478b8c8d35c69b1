"""Benchmarks of rx11: runs the built program in 80x25 pseudo terminals against a MIDI peer on a
pseudo-terminal device, runs the in-process interface measurements, and prints one table.

A MIDI cable carries 31,250 baud, ten bits a byte: 320 us a byte, so the 8210 bytes of a
pattern/song dump need 2.627 s on the wire. The peer paces its replies, and its reading, at
that rate. The commands (backup, restore, list, export) run without a terminal, started by
rx11_exec_stats, which reports their times and peak memory.

    /usr/bin/python3 bench/rx11_bench.py --rx11 build-bench/rx11 \
        --mpu-bench build-bench/rx11_mpu_bench --exec-stats build-bench/rx11_exec_stats
"""

import argparse
import datetime
import json
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import pty_driver  # noqa: E402  (the end-to-end tests' driver, found through the line above)
from pty_driver import MidiPeer  # noqa: E402

WIRE_BYTE_S = 10 / 31250
PATTERN_SIZE = 8210
WIRE_TIME_S = PATTERN_SIZE * WIRE_BYTE_S
PARAM_SIZE = 196
RECORD_SIZE, BANKS = 8458, 10
PATTERN_DESC_AT, PARAM_DUMP_AT, PARAM_DESC_AT = 8210, 8236, 8432
DESCRIPTION_SIZE = 25

PATTERN_REQUEST = bytes([0xF0, 0x43, 0x20, 0x7E, 0xF7])
TIMING_CLOCK = 0xF8

MAIN_PROMPT = "Select 1-9, Q to Quit : "
DUMP_PROMPT = "Select 1-4, Q to Quit : "
PATTERN_BANK_PROMPT = "Select a Pattern/Song Bank Number (0-9, Q to Quit) : "
LOADING = "Loading Pattern/Song Data Dump from RX11"

HANG_LIMIT_S = 20.0  # stops a benchmark whose program hangs; never part of a figure


class BenchError(Exception):
    pass


def whole_dump(size, form, salt):
    """F0 43 00 FORM, the data count, data bytes of 0-7F (never FE), a checksum, F7."""
    count = size - 8
    data = bytes((i * 37 + salt) & 0x7F for i in range(count))
    checksum = (0x80 - (sum(data) & 0x7F)) & 0x7F
    return bytes([0xF0, 0x43, 0x00, form, count >> 7, count & 0x7F]) + data + bytes(
        [checksum, 0xF7])


def pattern_dump(salt=0):
    """F0 43 00 7E 40 0A, 8202 data bytes, a checksum, F7."""
    return whole_dump(PATTERN_SIZE, 0x7E, salt)


def param_dump(salt=0):
    """F0 43 00 0B 01 3C, 188 data bytes, a checksum, F7."""
    return whole_dump(PARAM_SIZE, 0x0B, salt)


def write_bank_file(directory, pattern=None):
    """RX11.DAT of ten empty banks; bank 0 holds `pattern` described as "bench" when given."""
    records = bytearray(RECORD_SIZE * BANKS)
    if pattern is not None:
        records[0:PATTERN_SIZE] = pattern
        records[PATTERN_DESC_AT:PATTERN_DESC_AT + 6] = b"\x05bench"
    with open(os.path.join(directory, "RX11.DAT"), "wb") as f:
        f.write(records)


def cpu_seconds(pid):
    """Processor time of every thread of `pid` so far, from the scheduler's ns counters."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
            total += int(f.read().split()[0])
    return total / 1e9


def bytes_written(pid):
    """Bytes `pid` has written with write() and its kind, to every descriptor, so far."""
    with open("/proc/%d/io" % pid) as f:
        for line in f:
            if line.startswith("wchar:"):
                return int(line.split()[1])
    raise BenchError("no wchar for %d" % pid)


class TerminalWatch:
    """What the program writes to its terminal from now on, read by read: each read taken
    while frames come about 100 ms apart is one frame."""

    def __init__(self, program):
        self.program = program
        self.start = len(program.output)
        self.frames = 0
        self.closed_at = None

    def pumped(self, data):
        if data and self.closed_at is None:
            self.frames += 1

    def close(self):
        if self.closed_at is None:
            self.closed_at = len(self.program.output)

    def bytes(self):
        return (self.closed_at if self.closed_at is not None else len(self.program.output)) \
            - self.start


def peak_rss_mib(pid):
    """The high-water mark of the resident set of `pid`'s own memory (VmHWM). The rusage of a
    child started with posix_spawn would also count this interpreter's memory, which the child
    shares until its exec."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    raise BenchError("no VmHWM for %d" % pid)


def wait_until(program, shown, what, limit=HANG_LIMIT_S):
    """Pumps until shown() holds; returns the time of the read that made it hold."""
    deadline = time.perf_counter() + limit
    program.read_at = time.perf_counter()
    if not program.wait_until(shown, limit):
        if time.perf_counter() < deadline:
            raise BenchError("%s: the program ended (%s)" % (what, program.stderr().strip()))
        raise BenchError("%s: not on the screen after %.0f s:\n%s" % (what, limit, program.text()))
    return program.read_at


def wait_text(program, text, limit=HANG_LIMIT_S):
    return wait_until(program, lambda: text in program.text(), repr(text), limit)


def wait_exit(program, limit=HANG_LIMIT_S):
    if program.wait_exit(limit) is None:
        raise BenchError("the program did not end:\n" + program.text())
    return program.status


class Scratch:
    """A scratch directory with the programs and peers started in it, all cleaned up."""

    def __init__(self, binary, starter=None):
        self.binary = binary
        self.starter = starter
        self.dir = tempfile.mkdtemp(prefix="rx11-bench-")
        self.things = []

    def peer(self):
        peer = MidiPeer()
        self.things.append(peer)
        return peer

    def start(self, *args, env=None):
        program = pty_driver.Program(self.binary, list(args), self.dir,
                                     pty_driver.environment(env))
        self.things.append(program)
        return program

    def command(self, *args, runs=1, program=None, env=None):
        """`program` (rx11 unless given) with `args`, `runs` times, without a terminal; `env`
        changes the environment as pty_driver.environment does."""
        command = Command(self.starter, program or self.binary, list(args), self.dir, runs, env)
        self.things.append(command)
        return command

    def path(self, name):
        return os.path.join(self.dir, name)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for thing in reversed(self.things):
            thing.close()
        shutil.rmtree(self.dir, True)


def at_main_menu(program):
    wait_until(program, lambda: program.line(14).startswith(MAIN_PROMPT.rstrip()), "main menu")


def dump_menu_shown(program):
    return program.line(9).startswith(DUMP_PROMPT.rstrip()) and not program.line(25)


def at_dump_menu(program):
    return wait_until(program, lambda: dump_menu_shown(program), "dump menu")


def at_pattern_bank_list(program):
    wait_until(program, lambda: PATTERN_BANK_PROMPT.rstrip() in program.line(25),
               "pattern/song bank list")


# 1. Capture at the wire rate -----------------------------------------------------------------

def paced_reply(program, peer, reply):
    """Writes `reply` to MIDI IN at 3125 bytes a second; returns the times of its first and its
    last byte, the time the bank list was on the screen, and the watch of the terminal from the
    first byte to the last."""
    marker = PATTERN_BANK_PROMPT.rstrip().encode()
    mark_from = len(program.output)
    watch = None
    sent, first, last = 0, None, None
    deadline = time.perf_counter() + WIRE_TIME_S + HANG_LIMIT_S
    while True:
        now = time.perf_counter()
        if now > deadline:
            raise BenchError("capture: no bank list %.0f s after the reply" % HANG_LIMIT_S)
        if sent < len(reply):
            due = 1 if first is None else min(len(reply), 1 + int((now - first) / WIRE_BYTE_S))
            if due > sent:
                os.write(peer.master, reply[sent:due])
                last = time.perf_counter()
                if first is None:
                    first = now
                    watch = TerminalWatch(program)
                sent = due
                if sent == len(reply):
                    watch.pumped(program.pump(0))
                    watch.close()
            wait = max(0.0, first + sent * WIRE_BYTE_S - time.perf_counter())
        else:
            wait = 0.5
        ready = select.select([program.master, peer.master], [], [], wait)[0]
        if peer.master in ready:
            peer.read_available()
        if program.master in ready:
            data = program.pump(0)
            if data is None:
                raise BenchError("capture: the program ended: " + program.stderr())
            if watch:
                watch.pumped(data)
            drawn = program.read_at
            if (marker in program.output[mark_from:]
                    or PATTERN_BANK_PROMPT.rstrip() in program.line(25)):
                if sent < len(reply):
                    raise BenchError("capture: bank list drawn after %d of %d bytes"
                                     % (sent, len(reply)))
                return first, last, drawn, watch


def bench_capture(binary, runs, results):
    with Scratch(binary) as s:
        write_bank_file(s.dir)
        peer = s.peer()
        program = s.start("--midi", peer.path)
        at_main_menu(program)
        program.keys("1")
        at_dump_menu(program)
        reply = pattern_dump()
        figures, after_last, busy, frames, written = [], [], [], [], []
        for _ in range(runs):
            peer.clear()
            program.keys("2")
            wait_text(program, LOADING)
            wait_for_request(program, peer)
            cpu = cpu_seconds(program.pid)
            first, last, drawn, watch = paced_reply(program, peer, reply)
            busy.append((cpu_seconds(program.pid) - cpu) / (drawn - first))
            figures.append(WIRE_TIME_S / (drawn - first))
            after_last.append((drawn - last) * 1000)
            frames.append(watch.frames / (last - first))
            written.append(watch.bytes())
            program.keys("q")
            at_dump_menu(program)
        results["capture_wire_ratio"] = figures
        results["capture_list_after_last_ms"] = after_last
        results["capture_cpu_share"] = busy
        results["capture_frames_per_s"] = frames
        results["capture_terminal_bytes"] = written
        results["reply_wait_cpu_share"] = waiting_for_reply(program, peer, runs=3)
        results.setdefault("peak_rss_transfers_mib", []).append(peak_rss_mib(program.pid))


def wait_for_request(program, peer):
    deadline = time.perf_counter() + HANG_LIMIT_S
    while PATTERN_REQUEST not in peer.received:
        if time.perf_counter() > deadline:
            raise BenchError("no dump request came: %s" % peer.received.hex(" "))
        ready = select.select([program.master, peer.master], [], [], 0.05)[0]
        if peer.master in ready:
            peer.read_available()
        if program.master in ready:
            program.pump(0)


# 2. Send at the wire rate --------------------------------------------------------------------

def paced_read(program, peer, count):
    """Reads `count` bytes from MIDI OUT at no more than 3125 bytes a second; returns them with
    the times of the first and the last, and the time the program had the dump menu on the
    screen again (None when it had not yet)."""
    got = bytearray()
    first = last = done = None
    deadline = time.perf_counter() + WIRE_TIME_S + HANG_LIMIT_S
    while len(got) < count:
        now = time.perf_counter()
        if now > deadline:
            raise BenchError("send: %d of %d bytes came" % (len(got), count))
        allowed = 1 if first is None else min(count, 1 + int((now - first) / WIRE_BYTE_S))
        watch = [program.master]
        if allowed > len(got):
            watch.append(peer.master)
            wait = 0.5
        else:
            wait = max(0.0, first + len(got) * WIRE_BYTE_S - now)
        ready = select.select(watch, [], [], wait)[0]
        if peer.master in ready:
            data = os.read(peer.master, allowed - len(got))
            last = time.perf_counter()
            if first is None:
                first = last
            got += data
        if program.master in ready:
            if program.pump(0) is None:
                raise BenchError("send: the program ended: " + program.stderr())
            if done is None and dump_menu_shown(program):
                done = program.read_at
    return bytes(got), first, last, done


def bench_send(binary, runs, results):
    with Scratch(binary) as s:
        dump = pattern_dump()
        write_bank_file(s.dir, dump)
        peer = s.peer()
        program = s.start("--midi", peer.path)
        at_main_menu(program)
        program.keys("1")
        at_dump_menu(program)
        figures, handed_over, busy = [], [], []
        for _ in range(runs):
            program.keys("1")
            at_pattern_bank_list(program)
            program.settle(0.05)
            peer.clear()
            program.keys("0")
            cpu = cpu_seconds(program.pid)
            got, first, last, done = paced_read(program, peer, len(dump))
            busy.append((cpu_seconds(program.pid) - cpu) / (last - first))
            if got != dump:
                raise BenchError("send: the bytes received differ from the stored dump")
            figures.append(WIRE_TIME_S / (last - first))
            if done is None:
                done = at_dump_menu(program)
            handed_over.append((done - first) * 1000)
        results["send_wire_ratio"] = figures
        results["send_handover_ms"] = handed_over
        results["send_cpu_share"] = busy
        results.setdefault("peak_rss_transfers_mib", []).append(peak_rss_mib(program.pid))


class DeviceBytes:
    """How many bytes the program has written to its MIDI device since this was made: all it
    has written, less what it has written to its terminal. The terminal is read up between two
    looks at the count that agree, so that no frame is counted as device bytes."""

    def __init__(self, program, pump):
        self.program, self.pump = program, pump
        self.written_from, self.terminal_from = self.settled()

    def settled(self):
        while True:
            before = bytes_written(self.program.pid)
            while self.pump():
                pass
            if bytes_written(self.program.pid) == before:
                return before, len(self.program.output)

    def count(self):
        written, terminal = self.settled()
        return written - self.written_from - (terminal - self.terminal_from)


def paced_read_behind(program, peer, filler, dump, press):
    """Presses the key that starts the send with `press`, then reads MIDI OUT at no more than
    3125 bytes a second, the filler first, until the program has handed the last byte of `dump`
    to the device and has the dump menu on the screen again; then takes the rest at once.
    Returns what came, the times the reading began, the last byte was handed over (taken as
    the last look that found it still in the program, so that the time to the menu is the most
    it can have been) and the menu was on the screen, and the watch of the terminal until that
    last byte."""
    got = bytearray()
    watch = TerminalWatch(program)
    handed = menu = None

    def pump():
        nonlocal menu
        data = program.pump(0)
        if data is None:
            raise BenchError("send into a full device: the program ended: " + program.stderr())
        watch.pumped(data)
        if menu is None and dump_menu_shown(program):
            menu = program.read_at
        return data

    device = DeviceBytes(program, pump)
    watch.start = len(program.output)
    press()
    start = short_at = time.perf_counter()
    deadline = start + (len(filler) + len(dump)) * WIRE_BYTE_S + HANG_LIMIT_S
    while menu is None:
        now = time.perf_counter()
        if now > deadline:
            raise BenchError("send into a full device: %d bytes came" % len(got))
        allowed = 1 + int((now - start) / WIRE_BYTE_S)
        watch_fds = [program.master]
        if allowed > len(got):
            watch_fds.append(peer.master)
            wait = 0.5
        else:
            wait = max(0.0, start + len(got) * WIRE_BYTE_S - now)
        ready = select.select(watch_fds, [], [], wait)[0]
        if peer.master in ready:
            got += os.read(peer.master, allowed - len(got))
        pump()
        if handed is None:
            looked = time.perf_counter()
            if device.count() >= len(dump):
                handed = short_at  # the last byte left between the two looks
                watch.close()
            short_at = looked
    if handed is None:
        raise BenchError("send into a full device: the menu came back before the last byte")
    while len(got) < len(filler) + len(dump):
        data = peer.pump(2.0)
        if not data:
            break
        got += data
        peer.received.clear()
    return bytes(got), start, handed, menu, watch


def bench_send_full(binary, runs, results):
    """A send into a device that is full from the start and takes 3125 bytes a second: the
    program waits for room from its first byte to its last."""
    with Scratch(binary) as s:
        dump = pattern_dump()
        write_bank_file(s.dir, dump)
        peer = s.peer()
        program = s.start("--midi", peer.path)
        at_main_menu(program)
        program.keys("1")
        at_dump_menu(program)
        busy, after, frames, written = [], [], [], []
        for _ in range(runs):
            program.keys("1")
            at_pattern_bank_list(program)
            program.settle(0.05)
            peer.clear()
            filler = peer.fill()
            cpu = cpu_seconds(program.pid)
            got, start, handed, menu, watch = paced_read_behind(
                program, peer, filler, dump, lambda: program.keys("0"))
            busy.append((cpu_seconds(program.pid) - cpu) / (menu - start))
            if got != filler + dump:
                raise BenchError("send into a full device: %d bytes came, not the %d sent"
                                 % (len(got), len(filler) + len(dump)))
            after.append((menu - handed) * 1000)
            frames.append(watch.frames / (handed - start))
            written.append(watch.bytes())
        results["send_full_cpu_share"] = busy
        results["send_full_menu_after_last_ms"] = after
        results["send_full_frames_per_s"] = frames
        results["send_full_terminal_bytes"] = written


# 7. Save to disk -----------------------------------------------------------------------------

DESCRIPTION_PROMPT = "Enter Data Bank Description (Up to 25 Characters) : "


def timed_save(program, bank, occupied):
    """Dump menu item 2 into `bank` from the simulated RX11 answering at once; returns the ms
    from the Enter after the description to the read that had the dump menu on the screen."""
    program.keys("2")
    at_pattern_bank_list(program)
    program.keys(str(bank))
    if occupied:
        wait_text(program, "(Y/N) ?")
        program.keys("y")
    wait_text(program, DESCRIPTION_PROMPT.rstrip())
    program.settle(0.05)
    program.keys("bench\r")
    entered = time.perf_counter()
    return (at_dump_menu(program) - entered) * 1000


def bench_save(binary, runs, results):
    """A bank written: the whole RX11.DAT anew, flushed, renamed into place, the folder flushed;
    the first save of a run also makes RX11.DAT.bak."""
    first, later = [], []
    for _ in range(runs):
        with Scratch(binary) as s:
            write_bank_file(s.dir)
            program = s.start(env={"RX11_SIM_FAST": "1"})
            at_main_menu(program)
            program.keys("1")
            at_dump_menu(program)
            first.append(timed_save(program, 0, False))
            later.append(timed_save(program, 1, False))
            later.append(timed_save(program, 0, True))
    results["save_first_ms"] = first
    results["save_ms"] = later


# 8-10. Commands without a terminal -----------------------------------------------------------

VERIFY_WIRE_TIME_S = (2 * PATTERN_SIZE + len(PATTERN_REQUEST)) * WIRE_BYTE_S


class Run:
    """One run of a command as the starter reports it: times in CLOCK_MONOTONIC seconds (those
    of time.monotonic()), the exit status, peak resident memory in MiB, processor seconds.
    `spawned` is when the starter called posix_spawn: on a busy machine its return may come
    after the child has done most of its work, so that exec to exit is taken from the call,
    which adds the starter's clone and the exec (0.1-0.3 ms)."""

    def __init__(self, line):
        started, _, exited, status, rss_kib, cpu = line.split()
        self.spawned, self.exited = int(started) / 1e9, int(exited) / 1e9
        self.status, self.rss_mib, self.cpu = int(status), int(rss_kib) / 1024, float(cpu)

    @property
    def elapsed(self):
        return self.exited - self.spawned


class Command:
    """A program run as a script runs it, `runs` times one after another through the starter
    (rx11_exec_stats): standard input /dev/null, standard output and error in files."""

    def __init__(self, starter, program, args, cwd, runs, env=None):
        if not starter:
            raise BenchError("no starter: give --exec-stats")
        self.report_path = os.path.join(cwd, ".report")
        self.out_path = os.path.join(cwd, ".command-out")
        self.err_path = os.path.join(cwd, ".command-err")
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.process = subprocess.Popen(
                [starter, str(runs), self.report_path, program, *args], cwd=cwd,
                env=pty_driver.environment(env), stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                start_new_session=True)
        self.exit_fd = os.pidfd_open(self.process.pid)  # readable once the starter has ended

    def stdout(self):
        with open(self.out_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stderr(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def finish(self, limit=HANG_LIMIT_S):
        """Waits for the starter; returns its runs, each of which must have ended with 0."""
        try:
            self.process.wait(limit)
        except subprocess.TimeoutExpired:
            self.close()
            raise BenchError("the command did not end: %s" % self.stderr().strip())
        if self.process.returncode != 0:
            raise BenchError("the starter ended with %d: %s" % (self.process.returncode,
                                                               self.stderr().strip()))
        with open(self.report_path) as f:
            runs = [Run(line) for line in f if line.strip()]
        for run in runs:
            if run.status != 0:
                raise BenchError("exit status %d: %s" % (run.status, self.stderr().strip()))
        return runs

    def close(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        if self.exit_fd >= 0:
            os.close(self.exit_fd)
            self.exit_fd = -1


def full_bank_file(directory):
    """RX11.DAT of ten banks, each with a whole dump of both kinds and descriptions of 25
    characters, glyphs of code page 437 beyond ASCII among them (E1 is shown as the 3-byte
    UTF-8 of an sharp s, 81 of u umlaut)."""
    records = bytearray()
    for bank in range(BANKS):
        record = bytearray(RECORD_SIZE)
        record[0:PATTERN_SIZE] = pattern_dump(salt=bank)
        record[PARAM_DUMP_AT:PARAM_DUMP_AT + PARAM_SIZE] = param_dump(salt=bank)
        for at, text in ((PATTERN_DESC_AT, b"Stra\xe1enfest %d Gr\x81n Song" % bank),
                         (PARAM_DESC_AT, b"Kit %d B\x81hne Live Set 01" % bank)):
            text = text[:DESCRIPTION_SIZE].ljust(DESCRIPTION_SIZE, b".")
            record[at] = len(text)
            record[at + 1:at + 1 + DESCRIPTION_SIZE] = text
        records += record
    with open(os.path.join(directory, "RX11.DAT"), "wb") as f:
        f.write(records)
    return bytes(records)


def stored_pattern(directory, bank):
    with open(os.path.join(directory, "RX11.DAT"), "rb") as f:
        f.seek(bank * RECORD_SIZE)
        return f.read(PATTERN_SIZE)


def await_request(command, peer, request):
    """Reads MIDI OUT until `request` has come; returns when the read that completed it
    returned."""
    deadline = time.monotonic() + HANG_LIMIT_S
    while request not in peer.received:
        if time.monotonic() > deadline:
            raise BenchError("no dump request came: %s" % peer.received.hex(" "))
        ready = select.select([peer.master, command.exit_fd], [], [], 0.5)[0]
        if peer.master in ready:
            peer.read_available()
            continue
        if command.exit_fd in ready:
            raise BenchError("the command ended before its request: " + command.stderr().strip())
    return time.monotonic()


def write_paced(command, peer, reply):
    """Writes `reply` to MIDI IN at 3125 bytes a second (byte k at k x 320 us after the first);
    returns the times of the first and the last write."""
    sent, first, last = 0, None, None
    while True:
        now = time.monotonic()
        due = 1 if first is None else min(len(reply), 1 + int((now - first) / WIRE_BYTE_S))
        if due > sent:
            os.write(peer.master, reply[sent:due])
            last = time.monotonic()
            if first is None:
                first = now
            sent = due
        if sent == len(reply):
            return first, last
        wait = max(0.0, first + sent * WIRE_BYTE_S - time.monotonic())
        ready = select.select([peer.master, command.exit_fd], [], [], wait)[0]
        if peer.master in ready:
            peer.read_available()
        if command.exit_fd in ready:
            raise BenchError("the command ended after %d of %d reply bytes: %s"
                             % (sent, len(reply), command.stderr().strip()))


def read_paced(command, peer, count):
    """Reads `count` bytes from MIDI OUT as a wire takes them: after the first byte, never more
    than 1 + t / 320 us in all. Returns them with the times of the first and the last read.
    The command may end before: what it wrote waits in the device's buffer."""
    got = bytearray()
    first = last = None
    running = True
    deadline = time.monotonic() + WIRE_TIME_S * count / PATTERN_SIZE + HANG_LIMIT_S
    while len(got) < count:
        now = time.monotonic()
        if now > deadline:
            raise BenchError("%d of %d bytes came" % (len(got), count))
        allowed = 1 if first is None else min(count, 1 + int((now - first) / WIRE_BYTE_S))
        watch = [command.exit_fd] if running else []
        if allowed > len(got):
            watch.append(peer.master)
            wait = 0.5
        else:
            wait = max(0.0, first + len(got) * WIRE_BYTE_S - now)
        ready = select.select(watch, [], [], wait)[0]
        if command.exit_fd in ready:
            running = False
        if peer.master in ready:
            data = os.read(peer.master, allowed - len(got))
            last = time.monotonic()
            if first is None:
                first = last
            got += data
        elif not running and not ready and allowed > len(got):
            raise BenchError("the command ended; %d of %d bytes came: %s"
                             % (len(got), count, command.stderr().strip()))
    return bytes(got), first, last


def bench_backup(binary, starter, runs, results):
    """backup pattern: from a peer on a pseudo-terminal device that answers the request at the
    wire rate, then from the simulated RX11, which paces its reply the same way."""
    with Scratch(binary, starter) as s:
        write_bank_file(s.dir)
        peer = s.peer()
        ratios, asked_ms, after_ms, cpu, rss = [], [], [], [], []
        for i in range(runs):
            reply = pattern_dump(salt=i)
            peer.clear()
            command = s.command("backup", "pattern", "3", "--force", "--midi", peer.path)
            asked = await_request(command, peer, PATTERN_REQUEST)
            _, last = write_paced(command, peer, reply)
            run, = command.finish()
            if stored_pattern(s.dir, 3) != reply:
                raise BenchError("backup: bank 3 does not hold the reply")
            ratios.append(run.elapsed / WIRE_TIME_S)
            asked_ms.append((asked - run.spawned) * 1000)
            after_ms.append((run.exited - last) * 1000)
            cpu.append(run.cpu / run.elapsed)
            rss.append(run.rss_mib)
        sim = []
        for _ in range(runs):
            run, = s.command("backup", "pattern", "4", "--force", "--midi", "sim").finish()
            if stored_pattern(s.dir, 4)[:4] != bytes([0xF0, 0x43, 0x00, 0x7E]):
                raise BenchError("backup: bank 4 does not hold the simulated RX11's dump")
            sim.append(run.elapsed / WIRE_TIME_S)
            rss.append(run.rss_mib)
    results["backup_peer_ratio"] = ratios
    results["backup_peer_request_ms"] = asked_ms
    results["backup_peer_after_last_ms"] = after_ms
    results["backup_cpu_share"] = cpu
    results["backup_sim_ratio"] = sim
    results["backup_rss_mib"] = rss


def bench_restore(binary, starter, runs, results):
    """restore pattern, with and without --verify: to a peer on a pseudo-terminal device that
    reads at the wire rate (and answers the verify's request at it), then to the simulated
    RX11, which takes every byte at once and answers at the wire rate."""
    with Scratch(binary, starter) as s:
        dump = pattern_dump()
        write_bank_file(s.dir, dump)
        peer = s.peer()
        ratios, first_ms, exit_ms, verify, rss = [], [], [], [], []
        for _ in range(runs):
            peer.clear()
            command = s.command("restore", "pattern", "0", "--midi", peer.path)
            got, first, last = read_paced(command, peer, len(dump))
            run, = command.finish()
            if got != dump:
                raise BenchError("restore: the bytes at the peer differ from the stored dump")
            ratios.append((last - run.spawned) / WIRE_TIME_S)
            first_ms.append((first - run.spawned) * 1000)
            exit_ms.append(run.elapsed * 1000)
            rss.append(run.rss_mib)
        for _ in range(runs):
            peer.clear()
            command = s.command("restore", "--verify", "pattern", "0", "--midi", peer.path)
            got, _, _ = read_paced(command, peer, len(dump) + len(PATTERN_REQUEST))
            if got != dump + PATTERN_REQUEST:
                raise BenchError("restore --verify: the peer got other bytes than the dump and "
                                 "its request")
            write_paced(command, peer, dump)
            run, = command.finish()
            verify.append(run.elapsed / VERIFY_WIRE_TIME_S)
            rss.append(run.rss_mib)
        sim_ms, sim_verify = [], []
        for _ in range(runs):
            run, = s.command("restore", "pattern", "0", "--midi", "sim").finish()
            sim_ms.append(run.elapsed * 1000)
            rss.append(run.rss_mib)
        for _ in range(runs):
            run, = s.command("restore", "--verify", "pattern", "0", "--midi", "sim").finish()
            sim_verify.append(run.elapsed / WIRE_TIME_S)
            rss.append(run.rss_mib)
    results["restore_peer_ratio"] = ratios
    results["restore_peer_first_ms"] = first_ms
    results["restore_peer_exit_ms"] = exit_ms
    results["restore_verify_peer_ratio"] = verify
    results["restore_sim_ms"] = sim_ms
    results["restore_verify_sim_ratio"] = sim_verify
    results["restore_rss_mib"] = rss


def exports(s, folder, runs, replace, expected):
    """export pattern 5, `runs` times: each into a new file in `folder`, or with --force over
    the one file there."""
    if replace:
        into = os.path.join(folder, "again.syx")
        done = s.command("export", "pattern", "5", into, "--force", runs=runs).finish()
    else:
        done = []
        for i in range(runs):
            into = os.path.join(folder, "new%d.syx" % i)
            done += s.command("export", "pattern", "5", into).finish()
    with open(into, "rb") as f:
        if f.read() != expected:
            raise BenchError("export: %s is not the bank's dump" % into)
    return done


def bench_list(binary, starter, runs, results):
    """list and export on a full bank file, `runs` times each, exec to exit; and what the
    starter itself adds to a time and a peak, with /bin/true."""
    with Scratch(binary, starter) as s:
        records = full_bank_file(s.dir)
        command = s.command("list", runs=runs)
        listed = command.finish()
        lines = command.stdout().splitlines()
        if len(lines) != BANKS * runs or not lines[9].startswith("9  Stra\u00dfenfest 9 Gr\u00fcn"):
            raise BenchError("list: unexpected output: %r" % lines[:BANKS])
        results["list_ms"] = [run.elapsed * 1000 for run in listed]
        results["list_rss_mib"] = [run.rss_mib for run in listed]
        bank_5 = records[5 * RECORD_SIZE:5 * RECORD_SIZE + PATTERN_SIZE]
        fresh = exports(s, s.dir, runs, False, bank_5)
        results["export_ms"] = [run.elapsed * 1000 for run in fresh]
        replaced = exports(s, s.dir, runs, True, bank_5)
        results["export_force_ms"] = [run.elapsed * 1000 for run in replaced]
        results["export_rss_mib"] = [run.rss_mib for run in fresh + replaced]
        if os.path.isdir("/dev/shm"):
            memory = tempfile.mkdtemp(prefix="rx11-bench-", dir="/dev/shm")
            try:
                in_memory = exports(s, memory, runs, False, bank_5)
            finally:
                shutil.rmtree(memory, True)
            results["export_tmpfs_ms"] = [run.elapsed * 1000 for run in in_memory]
        floor = s.command(runs=runs, program="/bin/true").finish()
        results["starter_rss_mib"] = [run.rss_mib for run in floor]
        results["starter_ms"] = [run.elapsed * 1000 for run in floor]


# 4. Waiting ----------------------------------------------------------------------------------

def cpu_share(program, seconds):
    """Processor seconds per wall second of the program over `seconds`, its terminal read."""
    program.settle(0.2)
    cpu0, wall0 = cpu_seconds(program.pid), time.perf_counter()
    while time.perf_counter() - wall0 < seconds:
        program.pump(seconds / 4)
    return (cpu_seconds(program.pid) - cpu0) / (time.perf_counter() - wall0)


def waiting_for_reply(program, peer, runs, seconds=2.0):
    shares = []
    for _ in range(runs):
        peer.clear()
        program.keys("2")
        wait_text(program, LOADING)
        wait_for_request(program, peer)
        shares.append(cpu_share(program, seconds))
        program.keys("q")
        at_dump_menu(program)
    return shares


# 5, 6. Start-up, memory and terminal output ---------------------------------------------------

def bench_start(binary, runs, results):
    times, peaks, first_draw = [], [], []
    for _ in range(runs):
        with Scratch(binary) as s:
            program = s.start()
            drawn = wait_until(
                program, lambda: MAIN_PROMPT.rstrip().encode() in program.output
                or program.line(14).startswith(MAIN_PROMPT.rstrip()), "main menu")
            times.append((drawn - program.started) * 1000)
            program.settle(0.2)
            first_draw.append(len(program.output))
            peaks.append(peak_rss_mib(program.pid))
            program.keys("q")
            if wait_exit(program) != 0:
                raise BenchError("start-up: exit status %d" % program.status)
    results["startup_ms"] = times
    results["peak_rss_mib"] = peaks
    results["first_draw_bytes"] = first_draw


def bench_menu(binary, runs, results):
    """The main menu: its wait for a key, and what one unchanged redraw writes (item 4 sends a
    timing clock and draws the same screen again)."""
    with Scratch(binary) as s:
        peer = s.peer()
        program = s.start("--midi", peer.path)
        at_main_menu(program)
        results["menu_wait_cpu_share"] = [cpu_share(program, 2.0) for _ in range(3)]
        redraw = []
        for _ in range(runs):
            program.settle(0.2)
            peer.clear()
            before = len(program.output)
            program.keys("4")
            deadline = time.perf_counter() + HANG_LIMIT_S
            while TIMING_CLOCK not in peer.received:
                if time.perf_counter() > deadline:
                    raise BenchError("redraw: no timing clock was sent")
                program.pump(0.01)
                peer.read_available()
            program.settle(0.2)
            redraw.append(len(program.output) - before)
        results["unchanged_redraw_bytes"] = redraw


# 3. In process -------------------------------------------------------------------------------

def bench_in_process(mpu_bench, results):
    """Runs the in-process measurements in a pseudo terminal of their own, so that their key
    checks are the real terminal's."""
    with Scratch(mpu_bench) as s:
        figures_path = os.path.join(s.dir, "figures.json")
        program = s.start("--terminal", "--out", figures_path)
        if wait_exit(program, limit=120) != 0:
            raise BenchError(program.stderr().strip())
        with open(figures_path) as f:
            figures = json.load(f)
    if figures.get("keyboard") != "terminal":
        raise BenchError("the transfers did not use the terminal's key check")
    results.update({k: v for k, v in figures.items() if isinstance(v, list)})
    results["in_process_transfer_parks"] = figures.get("transfer_parks")


# 11-14. Beside the floors: a small tool's start, the MIDI stacks --------------------------------

def run_ms(command):
    """The exec-to-exit time of a command's one run, and its peak memory."""
    run, = command.finish()
    return run.elapsed * 1000, run.rss_mib


def bench_small_tool(binary, starter, hello, rounds, results):
    """rx11 --version, list and import beside a dynamically linked C program that prints a line,
    one run of each in turn, `rounds` rounds: each ratio is a run's time over the C program's
    in the same round, so that the machine's load weighs on both alike. import writes its bank
    file on tmpfs (/dev/shm), where flushes cost nothing, and, for reference, on the disk."""
    if not hello:
        raise BenchError("no C hello: give --hello")
    with Scratch(binary, starter) as s:
        full_bank_file(s.dir)
        syx = s.path("kit.syx")
        with open(syx, "wb") as f:
            f.write(param_dump(salt=3))
        memory = tempfile.mkdtemp(prefix="rx11-bench-", dir="/dev/shm")
        try:
            shutil.copy(s.path("RX11.DAT"), memory)
            commands = {
                "tool_version": ["--version"],
                "tool_list": ["list"],
                "tool_import": ["-q", "import", "param", "1", syx, "--force",
                                "--file", os.path.join(memory, "RX11.DAT")],
                "tool_import_disk": ["-q", "import", "param", "2", syx, "--force"],
            }
            for _ in range(rounds):
                floor, _ = run_ms(s.command(program=hello))
                results.setdefault("hello_ms", []).append(floor)
                for name, args in commands.items():
                    ms, peak = run_ms(s.command(*args))
                    results.setdefault(name + "_ms", []).append(ms)
                    results.setdefault(name + "_hello_ratio", []).append(ms / floor)
                    results.setdefault(name + "_rss_mib", []).append(peak)
        finally:
            shutil.rmtree(memory, True)


def bench_list_midi(binary, starter, rounds, results):
    """rx11 --list-midi where no JACK server runs beside `amidi -l` (alsa-utils), taking turns
    as above."""
    amidi = shutil.which("amidi")
    if not amidi:
        raise BenchError("amidi is not installed (Debian package alsa-utils)")
    no_server = {"JACK_DEFAULT_SERVER": "rx11-bench-none-%d" % os.getpid()}
    with Scratch(binary, starter) as s:
        for _ in range(rounds):
            floor, _ = run_ms(s.command("-l", program=amidi))
            ms, peak = run_ms(s.command("--list-midi", env=no_server))
            if "jack: not available: no JACK server is running" not in s.things[-1].stdout():
                raise BenchError("--list-midi found a JACK server: " + s.things[-1].stdout())
            results.setdefault("amidi_ms", []).append(floor)
            results.setdefault("list_midi_ms", []).append(ms)
            results.setdefault("list_midi_amidi_ratio", []).append(ms / floor)
            results.setdefault("list_midi_rss_mib", []).append(peak)


def jack_test_server():
    """A JACK server of the benchmark's own on the dummy driver, from the end-to-end tests."""
    import jack_peer
    why_not = jack_peer.unavailable()
    if why_not:
        raise BenchError(why_not)
    try:
        return jack_peer, jack_peer.JackServer("bench")
    except Exception as e:  # the registry of servers full, or jackd not starting
        raise BenchError(str(e)) from e


def spawn_measured(args, env):
    """Runs `args` to its end; returns its exit status, wall seconds, processor seconds and
    context switches (wait4's rusage)."""
    started = time.monotonic()
    pid = os.posix_spawn(args[0], args, env)
    _, status, usage = os.wait4(pid, 0)
    wall = time.monotonic() - started
    return (os.waitstatus_to_exitcode(status), wall, usage.ru_utime + usage.ru_stime,
            usage.ru_nvcsw + usage.ru_nivcsw)


def main_thread_wakes(pid):
    """How often the main thread of `pid` has gone to sleep and been woken so far."""
    with open("/proc/%d/task/%d/status" % (pid, pid)) as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    raise BenchError("no context switches for %d" % pid)


class DumpsAtPeer:
    """The dumps that reach a JACK peer, one after another, among its other events."""

    def __init__(self, peer, dump):
        self.peer, self.dump, self.seen = peer, dump, len(peer.events)

    def next(self, limit=HANG_LIMIT_S):
        """Waits for the next event that is the dump; returns when its report came."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            events = self.peer.wait_for_events(self.seen + 1, deadline - time.monotonic())
            for i in range(self.seen, len(events)):
                if events[i] == self.dump:
                    self.seen = i + 1
                    return self.peer.event_times[i]
            self.seen = len(events)
        raise BenchError("the JACK peer did not get the dump (%d events)" % self.seen)


def bench_jack(binary, floor_client, runs, results):
    """A pattern/song dump over JACK: sent from the dump menu (the wire time it takes, the main
    thread's wakes, processor time), and sent by `rx11 restore` beside a minimal C client that
    hands the same bytes at the same time, runs taking turns."""
    jack_peer, server = jack_test_server()
    env = pty_driver.environment(server.env)
    try:
        with Scratch(binary) as s:
            dump = pattern_dump()
            write_bank_file(s.dir, dump)
            dump_file = s.path("dump.syx")
            with open(dump_file, "wb") as f:
                f.write(dump)
            peer = jack_peer.JackPeer("PEER", server.env)
            s.things.append(peer)
            program = s.start("--midi", "jack:PEER", env=server.env)
            at_main_menu(program)
            program.keys("1")
            at_dump_menu(program)
            dumps = DumpsAtPeer(peer, dump)
            for _ in range(runs):
                program.keys("1")
                at_pattern_bank_list(program)
                program.settle(0.05)
                cpu, wakes = cpu_seconds(program.pid), main_thread_wakes(program.pid)
                pressed = time.monotonic()
                program.keys("0")
                done = at_dump_menu(program)
                arrived = dumps.next()
                results.setdefault("jack_send_wire_ratio", []).append(
                    WIRE_TIME_S / (arrived - pressed))
                results.setdefault("jack_send_wakes_per_s", []).append(
                    (main_thread_wakes(program.pid) - wakes) / (done - pressed))
                results.setdefault("jack_send_cpu_share", []).append(
                    (cpu_seconds(program.pid) - cpu) / (done - pressed))
            program.keys("q")
            at_main_menu(program)
            program.keys("q")
            wait_exit(program)
            for _ in range(runs):
                status, wall, cpu, switches = restore_over_jack(binary, s.dir, env)
                if status != 0:
                    raise BenchError("restore over JACK ended with %d" % status)
                dumps.next()
                f_status, f_wall, f_cpu, f_switches = spawn_measured(
                    [floor_client, "PEER:in", dump_file], env)
                if f_status != 0:
                    raise BenchError("the minimal JACK client ended with %d" % f_status)
                dumps.next()
                results.setdefault("jack_restore_cpu_s", []).append(cpu)
                results.setdefault("jack_floor_cpu_s", []).append(f_cpu)
                results.setdefault("jack_restore_cpu_ratio", []).append(cpu / f_cpu)
                results.setdefault("jack_restore_switches_ratio", []).append(switches / f_switches)
                results.setdefault("jack_restore_wall_s", []).append(wall)
                results.setdefault("jack_floor_wall_s", []).append(f_wall)
    finally:
        server.stop()


def restore_over_jack(binary, folder, env):
    """`rx11 -q restore pattern 0 --midi jack:PEER` in `folder`, measured (spawn_measured)."""
    here = os.getcwd()
    os.chdir(folder)
    try:
        return spawn_measured([binary, "-q", "restore", "pattern", "0", "--midi", "jack:PEER"],
                              env)
    finally:
        os.chdir(here)


JACK_LOOP_RUNS = 200
JACK_NEIGHBOURS = 2


class NeighbourLoop:
    """rx11 sending one message after another to a peer on a JACK server of its own, on a
    thread, until stopped: another user of the machine's JACK servers at the same time, whose
    clients are named as this one's are."""

    def __init__(self, binary, folder, jack_peer, index):
        self.server = jack_peer.JackServer("neighbour-%d" % index)
        self.peer = jack_peer.JackPeer("neighbour peer", self.server.env)
        self.args = [binary, "-q", "--midi", "jack:neighbour peer", "send", "q.syx", "--pause",
                     "0"]
        self.folder, self.env = folder, pty_driver.environment(self.server.env)
        self.runs = self.failures = 0
        self.messages = set()
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def run(self):
        while not self.stopping.is_set():
            result = subprocess.run(self.args, cwd=self.folder, env=self.env,
                                    capture_output=True, stdin=subprocess.DEVNULL,
                                    timeout=HANG_LIMIT_S)
            self.runs += 1
            if result.returncode != 0:
                self.failures += 1
                self.messages.add(result.stderr.decode("utf-8", "replace").strip())

    def close(self):
        self.stopping.set()
        self.thread.join()
        self.peer.close()
        self.server.stop()


def bench_jack_loop(binary, results):
    """JACK_LOOP_RUNS runs of a send, then as many of --list-midi, one after another against one
    JACK server, as a script would run them, while JACK_NEIGHBOURS other rx11 send on servers of
    their own: how many fail."""
    jack_peer, server = jack_test_server()
    env = pty_driver.environment(server.env)
    try:
        with Scratch(binary) as s:
            with open(s.path("q.syx"), "wb") as f:
                f.write(bytes([0xF0, 0x43, 0x10, 0x03, 0x7E, 0x00, 0xF7]))
            s.things.append(jack_peer.JackPeer("loop peer", server.env))
            neighbours = []
            for index in range(JACK_NEIGHBOURS):
                neighbours.append(NeighbourLoop(binary, s.dir, jack_peer, index))
                s.things.append(neighbours[-1])
            failures = set()
            checks = [
                (["-q", "--midi", "jack:loop peer", "send", "q.syx", "--pause", "0"],
                 lambda r: r.returncode == 0),
                (["--list-midi"], lambda r: "  jack:loop peer:in (out)" in r.stdout),
            ]
            for args, passed in checks:
                failed = 0
                for _ in range(JACK_LOOP_RUNS):
                    result = subprocess.run([binary, *args], cwd=s.dir, env=env, text=True,
                                            capture_output=True, stdin=subprocess.DEVNULL,
                                            timeout=HANG_LIMIT_S)
                    if not passed(result):
                        failed += 1
                        failures.add(result.stderr.strip() or result.stdout.strip())
                results.setdefault("jack_loop_failures", []).append(failed)
            for neighbour in neighbours:
                neighbour.close()
                results.setdefault("jack_neighbour_failure_share", []).append(
                    neighbour.failures / max(1, neighbour.runs))
                failures |= neighbour.messages
            for message in sorted(failures):
                print("  jackloop: " + message, file=sys.stderr)
    finally:
        server.stop()


# The table -----------------------------------------------------------------------------------

# key, label, unit format, goal text, goal test, reference key[, the figure the goal tests:
# the median unless given]
ROWS_OF_TABLE = [
    ("capture_wire_ratio", "1  capture at wire rate (wire time / elapsed)", "%.4f",
     ">= 0.995", lambda v: v >= 0.995, None),
    ("capture_list_after_last_ms", "   capture: bank list drawn, ms after the last byte",
     "%.1f", "<= 15", lambda v: v <= 15, None),
    ("capture_cpu_share", "   capture: CPU s / s while the reply comes", "%.4f",
     "<= 0.01", lambda v: v <= 0.01, None),
    ("capture_frames_per_s", "   capture: terminal frames a second", "%.1f",
     "<= 10", lambda v: v <= 10, None),
    ("capture_terminal_bytes", "   capture: terminal bytes while the reply comes", "%d",
     "< 2048", lambda v: v < 2048, None),
    ("send_wire_ratio", "2  send at wire rate (wire time / elapsed)", "%.4f",
     ">= 0.995", lambda v: v >= 0.995, None),
    ("send_handover_ms", "   send: the program done, ms after the first byte", "%.1f",
     "", None, None),
    ("send_cpu_share", "   send: CPU s / s while the dump goes", "%.4f",
     "<= 0.01", lambda v: v <= 0.01, None),
    ("send_full_cpu_share", "2b send into a full device: CPU s / s", "%.4f",
     "<= 0.01", lambda v: v <= 0.01, None),
    # The program waits for the last bytes it handed over to leave on the cable (25 ms at
    # most), then draws the menu.
    ("send_full_menu_after_last_ms", "   full device: menu drawn, ms after the last byte handed",
     "%.1f", "<= 40", lambda v: v <= 40, None),
    ("send_full_frames_per_s", "   full device: terminal frames a second", "%.1f",
     "<= 10", lambda v: v <= 10, None),
    ("send_full_terminal_bytes", "   full device: terminal bytes while the dump goes", "%d",
     "< 2048", lambda v: v < 2048, None),
    ("capture_ns_per_byte", "3a unthrottled capture, ns a byte", "%.1f",
     "< 1000", lambda v: v < 1000, None),
    ("send_ns_per_byte", "3b unthrottled send, ns a byte", "%.1f",
     "< 1000", lambda v: v < 1000, None),
    ("menu_wait_cpu_share", "4a waiting at a menu, CPU s / s", "%.6f",
     "<= 0.001", lambda v: v <= 0.001, "busy_menu_cpu_share"),
    ("reply_wait_cpu_share", "4b waiting for a reply, CPU s / s", "%.6f",
     "<= 0.001", lambda v: v <= 0.001, "busy_reply_cpu_share"),
    ("busy_menu_cpu_share", "   reference: menu as a busy poll", "%.4f", "", None, None),
    ("busy_reply_cpu_share", "   reference: reply as a busy poll", "%.4f", "", None, None),
    ("startup_ms", "5a start-up, exec to main menu, ms", "%.1f",
     "< 20", lambda v: v < 20, None),
    ("peak_rss_mib", "5b peak resident memory, MiB", "%.2f",
     "< 8", lambda v: v < 8, None),
    ("peak_rss_transfers_mib", "   peak resident memory after captures, sends", "%.2f",
     "< 8", lambda v: v < 8, None),
    ("unchanged_redraw_bytes", "6a terminal bytes, unchanged redraw", "%d",
     "< 64", lambda v: v < 64, None),
    ("first_draw_bytes", "6b terminal bytes, first full draw", "%d", "", None, None),
    ("save_ms", "7a save: Enter to the menu drawn again, ms", "%.1f",
     "< 50", lambda v: v < 50, None),
    ("save_first_ms", "7b first save of a run (with RX11.DAT.bak), ms", "%.1f",
     "< 50", lambda v: v < 50, None),
    ("backup_peer_ratio", "8a backup from a paced peer (exec to exit / wire time)", "%.4f",
     "<= 1.01", lambda v: v <= 1.01, None),
    ("backup_peer_request_ms", "   backup: exec to the request at the peer, ms", "%.1f",
     "", None, None),
    ("backup_peer_after_last_ms", "   backup: exit, ms after the last reply byte", "%.1f",
     "", None, None),
    ("backup_cpu_share", "   backup: CPU s / s, exec to exit", "%.4f", "", None, None),
    ("backup_sim_ratio", "8b backup from sim (exec to exit / wire time)", "%.4f",
     "<= 1.01", lambda v: v <= 1.01, None),
    ("restore_peer_ratio", "8c restore to a paced peer (exec to last byte / wire time)",
     "%.4f", "<= 1.01", lambda v: v <= 1.01, None),
    ("restore_peer_first_ms", "   restore: exec to the first byte at the peer, ms", "%.1f",
     "", None, None),
    ("restore_peer_exit_ms", "   restore: exec to exit, ms (its last byte on the cable)", "%.1f",
     "", None, None),
    ("restore_sim_ms", "8d restore to sim: exec to exit, ms (takes bytes at once)", "%.1f",
     "", None, None),
    ("restore_verify_peer_ratio", "8e restore --verify, paced peer (exec to exit / 5.256 s)",
     "%.4f", "", None, None),
    ("restore_verify_sim_ratio", "8f restore --verify, sim (exec to exit / wire time)", "%.4f",
     "", None, None),
    ("list_ms", "9a list of a full bank file, exec to exit, ms", "%.2f",
     "< 10", lambda v: v < 10, None),
    ("export_ms", "9b export of a pattern/song dump into a new file, exec to exit, ms", "%.2f",
     "< 10", lambda v: v < 10, None),
    ("export_force_ms", "   export --force over an existing file, ms", "%.2f", "", None, None),
    ("export_tmpfs_ms", "   export into a new file on tmpfs (flushes cost nothing), ms", "%.2f",
     "", None, None),
    ("starter_ms", "   reference: /bin/true through the same starter, ms", "%.2f",
     "", None, None),
    ("list_rss_mib", "10a peak resident memory: list, MiB", "%.2f",
     "< 8 (max)", lambda v: v < 8, None, max),
    ("export_rss_mib", "10b peak resident memory: export, MiB", "%.2f",
     "< 8 (max)", lambda v: v < 8, None, max),
    ("backup_rss_mib", "10c peak resident memory: backup, MiB", "%.2f",
     "< 8 (max)", lambda v: v < 8, None, max),
    ("restore_rss_mib", "10d peak resident memory: restore, MiB", "%.2f",
     "< 8 (max)", lambda v: v < 8, None, max),
    ("starter_rss_mib", "   reference: /bin/true through the same starter, MiB", "%.2f",
     "", None, None),
    ("hello_ms", "11  reference: a dynamic C hello, exec to exit, ms", "%.2f", "", None, None),
    ("tool_version_hello_ratio", "11a rx11 --version / C hello (exec to exit)", "%.2f",
     "<= 2.5", lambda v: v <= 2.5, None),
    ("tool_version_rss_mib", "   rx11 --version: peak resident memory, MiB", "%.2f",
     "<= 4.2", lambda v: v <= 4.2, None),
    ("tool_list_hello_ratio", "11b rx11 list / C hello", "%.2f", "<= 2.5", lambda v: v <= 2.5,
     None),
    ("tool_list_rss_mib", "   rx11 list: peak resident memory, MiB", "%.2f", "<= 4.2",
     lambda v: v <= 4.2, None),
    ("tool_import_hello_ratio", "11c rx11 import (bank file on tmpfs) / C hello", "%.2f",
     "<= 2.5", lambda v: v <= 2.5, None),
    ("tool_import_rss_mib", "   rx11 import: peak resident memory, MiB", "%.2f", "<= 4.2",
     lambda v: v <= 4.2, None),
    ("tool_import_disk_hello_ratio", "   rx11 import, bank file on the disk / C hello", "%.2f",
     "", None, None),
    ("amidi_ms", "12  reference: amidi -l, exec to exit, ms", "%.2f", "", None, None),
    ("list_midi_amidi_ratio", "12a rx11 --list-midi, no JACK server / amidi -l", "%.2f",
     "<= 2", lambda v: v <= 2, None),
    ("list_midi_rss_mib", "   --list-midi: peak resident memory, MiB", "%.2f", "", None, None),
    ("jack_send_wire_ratio", "13a JACK: dump menu send (wire time / elapsed)", "%.4f",
     ">= 0.995", lambda v: v >= 0.995, None),
    ("jack_send_wakes_per_s", "   JACK send: main-thread wake-ups a second", "%.1f",
     "<= 150", lambda v: v <= 150, None),
    ("jack_send_cpu_share", "   JACK send: CPU s / s, every thread", "%.4f", "", None, None),
    ("jack_restore_cpu_ratio", "13b JACK: restore's CPU / a minimal C client's", "%.2f",
     "<= 1.5", lambda v: v <= 1.5, None),
    ("jack_restore_switches_ratio", "   restore's context switches / the C client's", "%.2f",
     "", None, None),
    ("jack_restore_cpu_s", "   restore over JACK: CPU s, exec to exit", "%.3f", "", None, None),
    ("jack_floor_cpu_s", "   reference: the minimal C JACK client: CPU s", "%.3f", "", None,
     None),
    ("jack_restore_wall_s", "   restore over JACK: exec to exit, s", "%.3f", "", None, None),
    ("jack_floor_wall_s", "   reference: the minimal C JACK client: exec to exit, s", "%.3f",
     "", None, None),
    ("jack_loop_failures", "14  200 runs against one JACK server (send; --list-midi): failures",
     "%d", "0 (max)", lambda v: v == 0, None, max),
    ("jack_neighbour_failure_share", "   the neighbours' sends meanwhile: share that failed",
     "%.4f", "", None, None, max),
]


def table(results, errors, markdown):
    head = ("benchmark", "median", "min", "max", "runs", "goal", "met")
    lines = []
    for key, label, fmt, goal, test, reference, *judged_by in ROWS_OF_TABLE:
        values = results.get(key)
        if not values:
            lines.append((label, "n/a", "", "", "", goal, errors.get(key, "not run")))
            continue
        median = statistics.median(values)
        judged = (judged_by[0] if judged_by else statistics.median)(values)
        met = "" if test is None else ("yes" if test(judged) else "NO")
        if reference and results.get(reference):
            met += "  (ratio to busy poll %.1e)" % (median / statistics.median(results[reference]))
        lines.append((label, fmt % median, fmt % min(values), fmt % max(values),
                      str(len(values)), goal, met))
    if markdown:
        out = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
        out += ["| " + " | ".join(cell.strip() for cell in line) + " |" for line in lines]
        return "\n".join(out)
    widths = [max(len(r[i]) for r in [head] + lines) for i in range(len(head))]
    fmt_line = lambda r: "  ".join(c.ljust(w) if i in (0, 5, 6) else c.rjust(w)
                                   for i, (c, w) in enumerate(zip(r, widths))).rstrip()
    return "\n".join([fmt_line(head), fmt_line(tuple("-" * w for w in widths))]
                     + [fmt_line(line) for line in lines])


def machine():
    """The processor model, its cores and the hypervisor, as lscpu gives them."""
    fields = {}
    try:
        out = subprocess.run(["lscpu"], capture_output=True, text=True).stdout
        for line in out.splitlines():
            name, _, value = line.partition(":")
            fields[name.strip()] = value.strip()
    except OSError:
        pass
    text = "%s, %s CPUs" % (fields.get("Model name", "unknown"),
                            fields.get("CPU(s)", os.cpu_count()))
    if "Core(s) per socket" in fields:
        text += " (cores a socket: %s, threads a core: %s)" % (
            fields["Core(s) per socket"], fields.get("Thread(s) per core", "?"))
    if "Hypervisor vendor" in fields:
        text += ", %s guest" % fields["Hypervisor vendor"]
    return text + ", Linux " + os.uname().release


def load_average():
    """The mean of runnable tasks over the last minute."""
    return "%.1f" % os.getloadavg()[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rx11", required=True)
    parser.add_argument("--mpu-bench", required=True)
    parser.add_argument("--exec-stats", help="the starter of the commands (rx11_exec_stats)")
    parser.add_argument("--hello", help="the floor of a small tool's start (rx11_hello)")
    parser.add_argument("--jack-floor", help="the minimal C JACK client (rx11_jack_floor)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--json", help="also write the raw figures here")
    parser.add_argument("--markdown", action="store_true", help="print a Markdown table")
    parser.add_argument("--only", help="comma-separated: inprocess,start,menu,capture,send,"
                        "sendfull,save,backup,restore,list,tool,listmidi,jack,jackloop")
    args = parser.parse_args()
    chosen = set(args.only.split(",")) if args.only else None
    args.rx11, args.mpu_bench = os.path.abspath(args.rx11), os.path.abspath(args.mpu_bench)
    for name in ("exec_stats", "hello", "jack_floor"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))

    results, errors = {}, {}
    load_at_start = load_average()
    steps = [
        ("inprocess", ["capture_ns_per_byte", "send_ns_per_byte", "busy_menu_cpu_share",
                       "busy_reply_cpu_share"],
         lambda: bench_in_process(args.mpu_bench, results)),
        ("start", ["startup_ms", "peak_rss_mib", "first_draw_bytes"],
         lambda: bench_start(args.rx11, 2 * args.runs, results)),
        ("menu", ["menu_wait_cpu_share", "unchanged_redraw_bytes"],
         lambda: bench_menu(args.rx11, args.runs, results)),
        ("capture", ["capture_wire_ratio", "capture_list_after_last_ms", "capture_cpu_share",
                     "capture_frames_per_s", "capture_terminal_bytes", "reply_wait_cpu_share"],
         lambda: bench_capture(args.rx11, args.runs, results)),
        ("send", ["send_wire_ratio", "send_handover_ms", "send_cpu_share"],
         lambda: bench_send(args.rx11, args.runs, results)),
        ("sendfull", ["send_full_cpu_share", "send_full_menu_after_last_ms",
                      "send_full_frames_per_s", "send_full_terminal_bytes"],
         lambda: bench_send_full(args.rx11, args.runs, results)),
        ("save", ["save_ms", "save_first_ms"], lambda: bench_save(args.rx11, args.runs, results)),
        ("backup", ["backup_peer_ratio", "backup_peer_request_ms", "backup_peer_after_last_ms",
                    "backup_cpu_share", "backup_sim_ratio", "backup_rss_mib"],
         lambda: bench_backup(args.rx11, args.exec_stats, args.runs, results)),
        ("restore", ["restore_peer_ratio", "restore_peer_first_ms", "restore_peer_exit_ms",
                     "restore_sim_ms", "restore_verify_peer_ratio", "restore_verify_sim_ratio",
                     "restore_rss_mib"],
         lambda: bench_restore(args.rx11, args.exec_stats, args.runs, results)),
        ("list", ["list_ms", "export_ms", "export_force_ms", "export_tmpfs_ms", "starter_ms", "list_rss_mib",
                  "export_rss_mib", "starter_rss_mib"],
         lambda: bench_list(args.rx11, args.exec_stats, 20 * args.runs, results)),
        ("tool", ["hello_ms", "tool_version_hello_ratio", "tool_version_rss_mib",
                  "tool_list_hello_ratio", "tool_list_rss_mib", "tool_import_hello_ratio",
                  "tool_import_rss_mib", "tool_import_disk_hello_ratio"],
         lambda: bench_small_tool(args.rx11, args.exec_stats, args.hello, 20 * args.runs,
                                  results)),
        ("listmidi", ["amidi_ms", "list_midi_amidi_ratio", "list_midi_rss_mib"],
         lambda: bench_list_midi(args.rx11, args.exec_stats, 20 * args.runs, results)),
        ("jack", ["jack_send_wire_ratio", "jack_send_wakes_per_s", "jack_send_cpu_share",
                  "jack_restore_cpu_ratio", "jack_restore_switches_ratio", "jack_restore_cpu_s",
                  "jack_floor_cpu_s", "jack_restore_wall_s", "jack_floor_wall_s"],
         lambda: bench_jack(args.rx11, args.jack_floor, args.runs, results)),
        ("jackloop", ["jack_loop_failures", "jack_neighbour_failure_share"],
         lambda: bench_jack_loop(args.rx11, results)),
    ]
    for name, keys, step in steps:
        if chosen and name not in chosen:
            continue
        print("running %s ..." % name, file=sys.stderr, flush=True)
        try:
            step()
        except (BenchError, OSError, subprocess.SubprocessError, ValueError) as e:
            print("  %s failed: %s" % (name, e), file=sys.stderr)
            for key in keys:
                errors.setdefault(key, "failed: " + str(e).splitlines()[0][:60])

    print("rx11 benchmarks, %s UTC, %s; load average %s at the start, %s at the end" % (
        datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M"), machine(),
        load_at_start, load_average()))
    print(table(results, errors, args.markdown))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"results": results, "errors": errors, "machine": machine()}, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
