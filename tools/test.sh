#!/usr/bin/env bash
# Builds rx11 with its tests and runs every test: the unit tests and the end-to-end tests in
# a pseudo terminal. Extra CMake options may be given in RX11_CMAKE_OPTIONS.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${RX11_BUILD_DIR:-$top/build}
bash "$top/tools/deps.sh" test
# shellcheck disable=SC2086
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DRX11_TESTS=ON ${RX11_CMAKE_OPTIONS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
