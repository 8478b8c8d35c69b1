#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz (clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for SECONDS (default 60), a few at a
# time. Everything a run leaves stays in the build directory: the corpus each target grows in
# build-fuzz/corpus/NAME (the seeds of tests/fuzz/corpus/NAME are only read), inputs that broke
# something in build-fuzz/artifacts/NAME/, the fuzzer's output in build-fuzz/logs/NAME.log.
#
#   bash tools/fuzz.sh [SECONDS [NAME...]]
#
# RX11_FUZZ_JOBS: targets run at once (default 4). RX11_FUZZ_BUILD_DIR: the build directory.
# RX11_CMAKE_OPTIONS: extra CMake options. Ends with status 1 when a target found a fault.
# To replay an input: build-fuzz/tests/fuzz/fuzz_NAME FILE.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${RX11_FUZZ_BUILD_DIR:-$top/build-fuzz}
seconds=${1:-60}
shift || true
jobs=${RX11_FUZZ_JOBS:-4}
build_jobs=$(nproc)
[ "$build_jobs" -gt 8 ] && build_jobs=8

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for dir in "$top"/tests/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

bash "$top/tools/deps.sh" build
# shellcheck disable=SC2086
cmake -S "$top" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRX11_FUZZ=ON -DRX11_TESTS=OFF ${RX11_CMAKE_OPTIONS:-} >/dev/null
cmake --build "$build" -j"$build_jobs" --target rx11_fuzz_targets >/dev/null

# Runs one target; its output goes to its log.
run_target() {
  local name=$1
  local corpus="$build/corpus/$name" artifacts="$build/artifacts/$name/"
  mkdir -p "$corpus" "$artifacts" "$build/logs"
  local options=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$artifacts")
  [ -f "$top/tests/fuzz/$name.dict" ] && options+=(-dict="$top/tests/fuzz/$name.dict")
  (cd "$build" && "$build/tests/fuzz/fuzz_$name" "${options[@]}" "$corpus" \
    "$top/tests/fuzz/corpus/$name") >"$build/logs/$name.log" 2>&1
}

# One line a target: how many runs, or where the input that broke it is.
report() {
  local name=$1 status=$2 log="$build/logs/$1.log"
  if [ "$status" -eq 0 ]; then
    echo "fuzz_$name: $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$log" | head -1)s, no fault"
    return 0
  fi
  echo "fuzz_$name: FAULT (status $status); see $log" >&2
  grep -E 'invariant broken|ERROR:|SUMMARY:|Test unit written' "$log" | head -5 >&2 || true
  return 1
}

echo "rx11: fuzzing ${#targets[@]} targets for ${seconds}s each, $jobs at a time" >&2
declare -A pid_of=()
failed=0
wait_one() {
  local done_pid status=0 finished
  wait -n -p done_pid "${pid_of[@]}" || status=$?
  for finished in "${!pid_of[@]}"; do
    if [ "${pid_of[$finished]}" = "$done_pid" ]; then
      unset "pid_of[$finished]"
      report "$finished" "$status" || failed=1
    fi
  done
}
for name in "${targets[@]}"; do
  [ -x "$build/tests/fuzz/fuzz_$name" ] || { echo "rx11: no fuzz target $name" >&2; exit 2; }
  while [ "${#pid_of[@]}" -ge "$jobs" ]; do wait_one; done
  run_target "$name" &
  pid_of[$name]=$!
done
while [ "${#pid_of[@]}" -gt 0 ]; do wait_one; done
exit "$failed"
