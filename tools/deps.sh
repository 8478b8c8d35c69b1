#!/usr/bin/env bash
# Installs the Debian packages that building (`deps.sh build`), packaging (`deps.sh package`),
# testing (`deps.sh test`), benchmarking (`deps.sh bench`) or checking the package with lintian
# (`deps.sh lint`) rx11 needs
# and the machine lacks. Needs root or sudo only when
# something is missing.
set -euo pipefail

build_packages=(g++ cmake make pkg-config libncurses-dev librtmidi-dev)
# dpkg-dev (dpkg-shlibdeps) and file: CPack's Debian package with the dependencies of the
# shared libraries the program links.
package_packages=(dpkg-dev file)
# jackd2, python3-jack-client, python3-rtmidi: the JACK server and the peers of the end-to-end
# tests of the MIDI stacks; python3-mido: another librarian's reader of the .syx files written;
# groff-base: the check of the manual page; man-db: the manual page read from the package
# (man -l); xxd: a hex dump turned into a .syx piped into rx11; the package test builds the
# package.
test_packages=(libgtest-dev python3 python3-pyte python3-mido jackd2 python3-jack-client
  python3-rtmidi groff-base man-db xxd "${package_packages[@]}")

packages=("${build_packages[@]}")
case "${1:-build}" in
  package) packages+=("${package_packages[@]}") ;;
  test) packages+=("${test_packages[@]}") ;;
  lint) packages+=("${test_packages[@]}" lintian) ;;
  # jack-midi-clock: the peer the tempo clock is measured beside over JACK; alsa-utils: amidi,
  # the floor --list-midi is measured beside.
  bench) packages+=("${test_packages[@]}" jack-midi-clock alsa-utils) ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "rx11: installing ${missing[*]}" >&2
# sudo resets the environment: the frontend setting goes on its command line.
if [ "$(id -u)" -eq 0 ]; then
  sudo=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null; then
  sudo=(sudo DEBIAN_FRONTEND=noninteractive)
else
  echo "rx11: please install these Debian packages first: ${missing[*]}" >&2
  exit 1
fi
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
