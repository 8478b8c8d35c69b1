#!/usr/bin/env bash
# Builds rx11 and starts it on the built-in simulated RX11, in the scratch directory scratch/,
# which keeps its RX11.DAT from run to run. Arguments are passed on to rx11.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/tools/deps.sh" build
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release -DRX11_TESTS=OFF >/dev/null
cmake --build "$top/build" --target rx11 -j"$(nproc)" >/dev/null
mkdir -p "$top/scratch"
cd "$top/scratch"
[ -f RX11.DAT ] || "$top/build/rx11" --init
exec "$top/build/rx11" --midi sim "$@"
