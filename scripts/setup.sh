#!/bin/sh
# Installs every package of scripts/packages.txt that is missing, then configures and builds.
# Usage: scripts/setup.sh [BUILD_DIR]
#   BH_CMAKE_FLAGS  extra CMake options (e.g. -DBH_WERROR=ON)
#   BH_BUILD_TYPE   CMake build type (default RelWithDebInfo)
#   BH_JOBS         parallel build jobs (default: every core)
#   BH_TARGETS      what to build (default: everything; scripts/play.sh builds only the game)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
pkgs=$(grep -v '^#' "$root/scripts/packages.txt" | grep -v '^$' | tr '\n' ' ')
missing=""
for p in $pkgs; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "setup: installing$missing"
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing >/dev/null
fi
jobs=${BH_JOBS:-$(nproc)}
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BH_BUILD_TYPE:-RelWithDebInfo} ${BH_CMAKE_FLAGS:-} >/dev/null
targets=""
for t in ${BH_TARGETS:-}; do targets="$targets --target $t"; done
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" $targets
