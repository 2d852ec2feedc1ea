#!/bin/sh
# Sets up and builds the game (only the game: scripts/test.sh builds the tests and benchmarks),
# then plays it.
#   scripts/play.sh [SCENE] [OPTIONS...]
# With a display ($DISPLAY or $WAYLAND_DISPLAY set) it opens the game's window (OPTIONS go to
# `bridgehead play`, e.g. --fullscreen). Without one it runs the scene headless for 5 seconds
# and draws its last frame offscreen into a PNG (BH_SCREENSHOT names the file; OPTIONS go to
# `bridgehead run`, less the window's own --fullscreen), then says where the picture is.
# SCENE defaults to the firing range.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BH_BUILD_DIR:-"$root/build"}
echo "play: building the game in $build (the first build takes a few minutes)"
BH_TARGETS=bridgehead "$root/scripts/setup.sh" "$build"
cd "$root"
scene=range
if [ $# -gt 0 ]; then
    case "$1" in
        -*) ;;
        *) scene=$1; shift ;;
    esac
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    echo "play: opening \"$scene\" in a window"
    exec "$build/bridgehead" play "$scene" "$@"
fi
# No window here: drop the options that only a window has.
for a in "$@"; do
    shift
    case "$a" in
        --fullscreen) echo "play: no display, so --fullscreen does not apply" ;;
        *) set -- "$@" "$a" ;;
    esac
done
shot=${BH_SCREENSHOT:-"$build/screenshot-$scene.png"}
echo "play: no display here, so \"$scene\" runs headless for 5 s"
"$build/bridgehead" run "$scene" --seconds 5 --screenshot "$shot" "$@"
echo "play: its last frame is in $shot"
