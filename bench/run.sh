#!/usr/bin/env bash
# Builds rx11 in release mode in build-bench/ and runs every benchmark once, printing one table,
# then the tempo clock beside its floor (bench/clock_bench.py), the monitor beside a blocking
# reader (bench/monitor_bench.py) and the tempo clock over JACK beside jack_midi_clock
# (bench/jack_clock_bench.py). Arguments are passed to
# bench/rx11_bench.py (--runs N, --markdown, --json FILE, --only ...).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
bash "$root/tools/deps.sh" bench
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DRX11_BENCH=ON -DRX11_TESTS=OFF \
  >/dev/null
cmake --build "$build" -j"$(nproc)" --target rx11 rx11_mpu_bench rx11_exec_stats rx11_hello \
  rx11_jack_floor clock_floor clock_stamp clock_frames monitor_floor >/dev/null
# Debian's own python3, which has python3-pyte; another python3 may come first on PATH.
if ! /usr/bin/python3 -c "import pyte" 2>/dev/null; then
  echo "bench/run.sh: Debian's python3-pyte is missing (bash tools/deps.sh test installs it)" >&2
  exit 1
fi
/usr/bin/python3 "$root/bench/rx11_bench.py" --rx11 "$build/rx11" \
  --mpu-bench "$build/rx11_mpu_bench" --exec-stats "$build/rx11_exec_stats" \
  --hello "$build/rx11_hello" --jack-floor "$build/rx11_jack_floor" "$@"
# The tempo clock beside a plain writer on the same schedule, then over JACK beside
# jack_midi_clock.
/usr/bin/python3 "$root/bench/clock_bench.py" --rx11 "$build/rx11" \
  --floor "$build/clock_floor" --stamp "$build/clock_stamp"
# The monitor under a 300 BPM clock stream with pads, beside a blocking reader.
/usr/bin/python3 "$root/bench/monitor_bench.py" --rx11 "$build/rx11" --floor "$build/monitor_floor"
exec /usr/bin/python3 "$root/bench/jack_clock_bench.py" --rx11 "$build/rx11" \
  --stamp "$build/clock_frames"
