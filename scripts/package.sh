#!/bin/sh
# Builds the game and makes its Debian package (bridgehead_VERSION_ARCH.deb) in the build folder.
#   scripts/package.sh [BUILD_DIR]      (default: build/; BH_BUILD_TYPE etc. as for setup.sh)
# Install it with `sudo apt install ./build/bridgehead_*.deb` (or dpkg -i), then run `bridgehead`.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${BH_BUILD_DIR:-"$root/build"}}
BH_TARGETS=bridgehead "$root/scripts/setup.sh" "$build"
cd "$build"
cpack -G DEB -B "$build" >/dev/null
ls "$build"/bridgehead_*.deb
