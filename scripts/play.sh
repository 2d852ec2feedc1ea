#!/bin/sh
# Sets up and builds, then runs the game on the sample scene.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BH_BUILD_DIR:-"$root/build"}
"$root/scripts/setup.sh" "$build" >/dev/null
cd "$root"
exec "$build/bridgehead" run sandbox --seconds 5 "$@"
