"""The monitor beside its floor: `rx11 monitor` and a small blocking C reader that prints a line
a message (monitor_floor), each reading a pseudo-terminal MIDI device that a peer feeds with
timing clocks at 300 BPM (one every 8.333 ms, each at its own instant from the first) and pads
played on top (a note on and its note off, velocity 0 with running status, four times a
second), their standard output a pipe read by a drain. Runs alternate between the two, so that
both see the same machine. For each: its processor time per second of the stream and per
message, and its voluntary context switches (each a sleep that ended: a wake-up) per second.
Then each idle, its device silent, for a while: the wake-ups it had meanwhile.

    /usr/bin/python3 bench/monitor_bench.py --rx11 build-bench/rx11 \
        --floor build-bench/monitor_floor [--seconds 10] [--idle 5] [--rounds 3] [--markdown]
"""

import argparse
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "e2e"))
from pty_driver import MidiPeer  # noqa: E402

from clock_bench import medians_of, print_table  # noqa: E402

CLOCK_PERIOD = 2.5 / 300  # 60 s / (24 x 300 BPM)
PAD_EVERY = 30            # clocks between two pad hits: four a second at 300 BPM
PAD_LENGTH = 6            # clocks a pad is held


def wakeups(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches"):
                return int(line.split()[1])
    raise RuntimeError("no voluntary_ctxt_switches")


def start(reader, device, env):
    """The reader on `device`, its output drained through a pipe."""
    drain = subprocess.Popen(["cat"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
    process = subprocess.Popen(reader + [device],
                               stdin=subprocess.DEVNULL, stdout=drain.stdin, env=env)
    drain.stdin.close()
    return process, drain


def stop(process, drain):
    """Ends the reader with Ctrl-C; returns its processor seconds."""
    process.send_signal(signal.SIGINT)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    drain.wait(timeout=10)
    return usage.ru_utime + usage.ru_stime


def settle(peer):
    """Waits until the reader has the device open and is reading: bytes before that would be
    dropped by the monitor's reset."""
    time.sleep(0.5)
    peer.read_available()


def stream(peer, seconds):
    """Clocks at 300 BPM with pads; returns the messages sent."""
    count = int(seconds / CLOCK_PERIOD)
    first = time.monotonic()
    messages = 0
    for k in range(count):
        wait = first + k * CLOCK_PERIOD - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        data = b"\xf8"
        if k % PAD_EVERY == 0:
            data += bytes([0x99, 0x24, 0x64])
            messages += 1
        elif k % PAD_EVERY == PAD_LENGTH:
            data += bytes([0x24, 0x00])
            messages += 1
        peer.send(data)
        messages += 1
    return messages, time.monotonic() - first


def watch(reader, env, feed):
    """The reader on a fresh peer's device, `feed(peer)` once it reads: returns what `feed`
    returned, the reader's wake-ups meanwhile, its processor seconds and its ended process."""
    peer = MidiPeer()
    try:
        process, drain = start(reader, peer.path, env)
        settle(peer)
        before = wakeups(process.pid)
        fed = feed(peer)
        woke = wakeups(process.pid) - before
        cpu = stop(process, drain)
        return fed, woke, cpu, process
    finally:
        peer.close()


def run_stream(reader, seconds, env):
    def feed(peer):
        sent = stream(peer, seconds)
        time.sleep(0.2)
        return sent

    (messages, elapsed), woke, cpu, process = watch(reader, env, feed)
    if process.returncode not in (0, -signal.SIGINT):
        raise RuntimeError(f"{reader[0]} ended with {process.returncode}")
    return {"cpu_per_s": cpu / elapsed, "cpu_per_message_us": cpu / messages * 1e6,
            "wakeups_per_s": woke / elapsed}


def run_idle(reader, seconds, env):
    _, woke, _, _ = watch(reader, env, lambda peer: time.sleep(seconds))
    return woke


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rx11", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--idle", type=float, default=5)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--markdown", action="store_true")
    args = parser.parse_args()
    env = dict(os.environ, LANG="C.UTF-8")
    env.pop("RX11_MIDI", None)
    readers = {"rx11 monitor": [args.rx11, "monitor", "--midi"], "floor": [args.floor]}
    runs = {name: [] for name in readers}
    idle = {name: [] for name in readers}
    for round_ in range(args.rounds):
        order = list(readers) if round_ % 2 == 0 else list(reversed(readers))
        for name in order:
            runs[name].append(run_stream(readers[name], args.seconds, env))
            idle[name].append(run_idle(readers[name], args.idle, env))
    keys = ["cpu_per_s", "cpu_per_message_us", "wakeups_per_s"]
    medians = medians_of(runs, keys)
    load = os.getloadavg()
    print(f"monitor: timing clocks at 300 BPM ({CLOCK_PERIOD * 1e3:.3f} ms apart) with pads four "
          f"times a second, {args.seconds:g} s a run, {args.rounds} interleaved rounds, medians; "
          f"idle {args.idle:g} s; load {load[0]:.2f} {load[1]:.2f}")
    header = ["reader", "CPU s/s", "CPU us/message", "wake-ups/s", "idle wake-ups (max)"]
    rows = [[name, f"{m['cpu_per_s']:.5f}", f"{m['cpu_per_message_us']:.1f}",
             f"{m['wakeups_per_s']:.1f}", f"{max(idle[name])}"] for name, m in medians.items()]
    print_table(header, rows, args.markdown, width=18)
    r, f = medians["rx11 monitor"], medians["floor"]
    print(f"ratio rx11/floor: CPU {r['cpu_per_s'] / max(f['cpu_per_s'], 1e-9):.2f} "
          f"(goal <= 1.5)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
