"""The tempo clock beside its floor: `rx11 clock --bpm` and a minimal writer of the same timing
clocks on the same schedule (clock_floor, which sleeps to absolute instants with
clock_nanosleep), each writing to a pseudo terminal whose other side clock_stamp reads, blocking,
noting the monotonic time each clock arrives. Runs alternate between the two, so that both see
the same machine. For each: the intervals' deviation from 60 s / (24 x BPM) (p50, p99, max), the
drift of the last clock from its instant counted from the first (and of the clock halfway, to
show it does not grow), and the writer's processor time per second of clock and per clock.

    /usr/bin/python3 bench/clock_bench.py --rx11 build-bench/rx11 --floor build-bench/clock_floor \
        --stamp build-bench/clock_stamp [--bpm 300] [--clocks 2400] [--rounds 3] [--markdown]
"""

import argparse
import os
import statistics
import subprocess
import sys


def receive(stamp, count, start_writer):
    """Starts the receiver, then the writer on its device; returns the writer's processor seconds
    and the arrival times (ns) of the clocks."""
    receiver = subprocess.Popen([stamp, str(count), "5"], stdout=subprocess.PIPE, text=True)
    device = receiver.stdout.readline().strip()
    writer = start_writer(device)
    _, status, usage = os.wait4(writer.pid, 0)
    writer.returncode = os.waitstatus_to_exitcode(status)
    out, _ = receiver.communicate(timeout=60)
    if writer.returncode != 0 or receiver.returncode != 0:
        raise RuntimeError(f"writer {writer.returncode}, receiver {receiver.returncode}")
    return usage.ru_utime + usage.ru_stime, [int(line) for line in out.split()]


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def medians_of(runs, keys):
    """{source: {key: the median of its rounds' figures}}."""
    return {name: {k: statistics.median(r[k] for r in rs) for k in keys}
            for name, rs in runs.items()}


def print_table(header, rows, markdown, width=16):
    """The header and the rows, as a Markdown table or in columns `width` characters wide."""
    for i, cells in enumerate([header] + rows):
        if markdown:
            print("| " + " | ".join(cells) + " |")
            if i == 0:
                print("|" + "---|" * len(header))
        else:
            print("  ".join(f"{c:>{width}}" for c in cells))


def figures(cpu, stamps, period_ns):
    intervals = [b - a for a, b in zip(stamps, stamps[1:])]
    deviations = [abs(i - period_ns) for i in intervals]
    half = len(stamps) // 2
    drift = stamps[-1] - stamps[0] - (len(stamps) - 1) * period_ns
    halfway = stamps[half] - stamps[0] - half * period_ns
    seconds = (len(stamps) - 1) * period_ns / 1e9
    return {
        "p50_ms": percentile(deviations, 0.50) / 1e6,
        "p99_ms": percentile(deviations, 0.99) / 1e6,
        "max_ms": max(deviations) / 1e6,
        "drift_ms": drift / 1e6,
        "halfway_ms": halfway / 1e6,
        "cpu_per_s": cpu / seconds,
        "cpu_per_clock_us": cpu / len(stamps) * 1e6,
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rx11", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--stamp", required=True)
    parser.add_argument("--bpm", default="300")
    parser.add_argument("--clocks", type=int, default=2400)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--markdown", action="store_true")
    args = parser.parse_args()
    tenths = round(float(args.bpm) * 10)
    period_ns = 25_000_000_000 / tenths
    beats = (args.clocks + 23) // 24
    clocks = beats * 24
    env = dict(os.environ, LANG="C.UTF-8")
    env.pop("RX11_MIDI", None)
    writers = {
        "rx11": lambda device: subprocess.Popen(
            [args.rx11, "-q", "clock", "--bpm", args.bpm, "--beats", str(beats), "--midi", device],
            stdin=subprocess.DEVNULL, env=env),
        "floor": lambda device: subprocess.Popen(
            [args.floor, device, str(tenths), str(clocks)], stdin=subprocess.DEVNULL),
    }
    runs = {name: [] for name in writers}
    for round_ in range(args.rounds):
        order = list(writers) if round_ % 2 == 0 else list(reversed(writers))
        for name in order:
            cpu, stamps = receive(args.stamp, clocks, writers[name])
            runs[name].append(figures(cpu, stamps, period_ns))
    keys = ["p50_ms", "p99_ms", "max_ms", "drift_ms", "halfway_ms", "cpu_per_s",
            "cpu_per_clock_us"]
    medians = medians_of(runs, keys)
    load = os.getloadavg()
    print(f"tempo clock: {clocks} clocks at {args.bpm} BPM ({period_ns / 1e6:.3f} ms apart), "
          f"{args.rounds} interleaved rounds, medians; load {load[0]:.2f} {load[1]:.2f}")
    header = ["writer", "p50 dev ms", "p99 dev ms", "max dev ms", "drift ms", "drift halfway ms",
              "CPU s/s", "CPU us/clock"]
    rows = [[name, f"{m['p50_ms']:.3f}", f"{m['p99_ms']:.3f}", f"{m['max_ms']:.3f}",
             f"{m['drift_ms']:+.3f}", f"{m['halfway_ms']:+.3f}", f"{m['cpu_per_s']:.5f}",
             f"{m['cpu_per_clock_us']:.1f}"] for name, m in medians.items()]
    print_table(header, rows, args.markdown)
    r, f = medians["rx11"], medians["floor"]
    print(f"ratios rx11/floor: p99 deviation {r['p99_ms'] / max(f['p99_ms'], 1e-9):.2f}, "
          f"CPU per clock {r['cpu_per_clock_us'] / max(f['cpu_per_clock_us'], 1e-9):.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
