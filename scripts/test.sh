#!/bin/sh
# Sets up, builds and runs the whole test suite.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BH_BUILD_DIR:-"$root/build"}
"$root/scripts/setup.sh" "$build"
ctest --test-dir "$build" --output-on-failure -j "${BH_JOBS:-$(nproc)}"
