#!/usr/bin/env bash
# Makes the Debian package of rx11, build-package/rx11_VERSION_ARCH.deb, and prints its path:
# a release build of the program, packaged by CPack with the dependencies of the shared
# libraries it links. RX11_PACKAGE_DIR names another build directory.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${RX11_PACKAGE_DIR:-$top/build-package}
bash "$top/tools/deps.sh" package
# The prefix the package installs to, so that the paths the manual page names are the package's.
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DRX11_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
rm -f "$build"/rx11_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/rx11_*.deb
