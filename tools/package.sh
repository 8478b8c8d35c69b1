#!/usr/bin/env bash
# Makes the Debian package of rx11, build-package/rx11_VERSION_ARCH.deb, and prints its path
# and nothing else: a release build of the program, packaged by CPack with the dependencies of
# the shared libraries it links. What the build says goes to package.log in the build
# directory, shown when a step fails. RX11_PACKAGE_DIR names another build directory.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${RX11_PACKAGE_DIR:-$top/build-package}
bash "$top/tools/deps.sh" package
mkdir -p "$build"
log=$build/package.log
: >"$log"
step() {
  if ! "$@" >>"$log" 2>&1; then
    cat "$log" >&2
    echo "rx11: making the package failed at: $*" >&2
    exit 1
  fi
}
# The prefix the package installs to, so that the paths the manual page names are the package's.
step cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DRX11_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr
step cmake --build "$build" -j"$(nproc)"
rm -f "$build"/rx11_*.deb
(cd "$build" && step cpack -G DEB)
ls "$build"/rx11_*.deb
