"""The tempo clock over JACK beside jack_midi_clock: on a JACK server of the benchmark's own (the
dummy driver, 48 kHz, 256 frames a cycle), `rx11 clock --bpm` and `jack_midi_clock -b BPM -B`
(Debian package jack-midi-clock, driven by the JACK transport, which the receiver starts) run at
the same time, each into its own input port of one receiver (clock_frames), which stamps every
timing clock with its frame (the cycle's last_frame_time + the event's offset). For each: the
intervals' deviation from 60 s / (24 x BPM) in frames, shown in ms (p50, p99, max), and the drift
of the last clock from the first one's schedule. Rounds start both afresh.

    /usr/bin/python3 bench/jack_clock_bench.py --rx11 build-bench/rx11 \\
        --stamp build-bench/clock_frames [--bpm 300] [--clocks 2400] [--rounds 3] [--markdown]
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import jack_peer  # noqa: E402

from clock_bench import medians_of, percentile, print_table  # noqa: E402


def one_round(args, server, clocks, beats):
    """Both sources into one receiver; {source: [frames]} and the server's sample rate."""
    env = dict(os.environ, **server.env, LANG="C.UTF-8")
    env.pop("RX11_MIDI", None)
    stamp = subprocess.Popen([args.stamp, str(clocks), "5", "rx11", "peer"], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if stamp.stderr.readline().strip() != "clock_frames: ready":
        raise RuntimeError("the receiver did not start")
    peer = subprocess.Popen(["jack_midi_clock", "-b", args.bpm, "-B", "stamp:peer"], env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    rx11 = subprocess.Popen([args.rx11, "-q", "clock", "--bpm", args.bpm, "--beats", str(beats),
                             "--midi", "jack:stamp:rx11"], env=env, stdin=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    out, _ = stamp.communicate(timeout=clocks * 0.5 + 60)
    peer.terminate()
    peer.wait(timeout=10)
    _, rx11_err = rx11.communicate(timeout=30)
    if rx11.returncode != 0 or stamp.returncode != 0:
        raise RuntimeError(f"rx11 {rx11.returncode} ({rx11_err.strip()}), "
                           f"receiver {stamp.returncode}")
    lines = out.split("\n")
    rate = int(lines[0].split()[1])
    frames = {"rx11": [], "peer": []}
    for line in lines[1:]:
        if line:
            source, frame = line.split()
            frames[source].append(int(frame))
    return frames, rate


def figures(frames, rate, period_frames):
    """The intervals' deviation and the drift, in ms; frame counters wrap at 2^32."""
    intervals = [(b - a) % 2**32 for a, b in zip(frames, frames[1:])]
    deviations = [abs(i - period_frames) * 1000 / rate for i in intervals]
    span = (frames[-1] - frames[0]) % 2**32
    return {
        "p50_ms": percentile(deviations, 0.50),
        "p99_ms": percentile(deviations, 0.99),
        "max_ms": max(deviations),
        "drift_ms": (span - (len(frames) - 1) * period_frames) * 1000 / rate,
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rx11", required=True)
    parser.add_argument("--stamp", required=True)
    parser.add_argument("--bpm", default="300")
    parser.add_argument("--clocks", type=int, default=2400)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--markdown", action="store_true")
    args = parser.parse_args()
    why_not = jack_peer.unavailable()
    if why_not is None and shutil.which("jack_midi_clock") is None:
        why_not = "jack_midi_clock is not installed (Debian package jack-midi-clock)"
    if why_not:
        print(f"tempo clock over JACK: skipped: {why_not}")
        return 0
    beats = (args.clocks + 23) // 24
    clocks = beats * 24
    server = jack_peer.JackServer("clockbench")
    runs = {"rx11": [], "jack_midi_clock": []}
    try:
        for _ in range(args.rounds):
            frames, rate = one_round(args, server, clocks, beats)
            period_frames = rate * 60 / (24 * float(args.bpm))
            runs["rx11"].append(figures(frames["rx11"], rate, period_frames))
            runs["jack_midi_clock"].append(figures(frames["peer"], rate, period_frames))
            time.sleep(0.5)
    finally:
        server.stop()
    keys = ["p50_ms", "p99_ms", "max_ms", "drift_ms"]
    medians = medians_of(runs, keys)
    load = os.getloadavg()
    print(f"tempo clock over JACK: {clocks} clocks at {args.bpm} BPM ({period_frames:.1f} frames "
          f"at {rate} Hz), both at once into one receiver, {args.rounds} rounds, medians; "
          f"load {load[0]:.2f} {load[1]:.2f}")
    header = ["source", "p50 dev ms", "p99 dev ms", "max dev ms", "drift ms"]
    rows = [[name, f"{m['p50_ms']:.3f}", f"{m['p99_ms']:.3f}", f"{m['max_ms']:.3f}",
             f"{m['drift_ms']:+.3f}"] for name, m in medians.items()]
    print_table(header, rows, args.markdown)
    r, p = medians["rx11"], medians["jack_midi_clock"]
    print(f"rx11's p99 deviation {r['p99_ms']:.3f} ms, jack_midi_clock's {p['p99_ms']:.3f} ms: "
          f"{'no worse' if r['p99_ms'] <= p['p99_ms'] else 'WORSE'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
