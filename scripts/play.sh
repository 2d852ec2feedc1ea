#!/bin/sh
# Sets up and builds, then plays the game on a sample scene.
#   scripts/play.sh [SCENE] [OPTIONS...]
# With a display ($DISPLAY or $WAYLAND_DISPLAY set) it opens the game's window (OPTIONS go to
# `bridgehead play`, e.g. --fullscreen). Without one it runs the scene headless for 5 seconds
# and draws its last frame offscreen into a PNG (BH_SCREENSHOT names the file; OPTIONS go to
# `bridgehead run`), then says where the picture is.
# SCENE defaults to the firing range, or the sandbox where there is no range scene.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BH_BUILD_DIR:-"$root/build"}
"$root/scripts/setup.sh" "$build" >/dev/null
cd "$root"
scene=""
if [ $# -gt 0 ]; then
    case "$1" in
        -*) ;;
        *) scene=$1; shift ;;
    esac
fi
if [ -z "$scene" ]; then
    if [ -f content/scenes/range.json ]; then scene=range; else scene=sandbox; fi
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$build/bridgehead" play "$scene" "$@"
fi
shot=${BH_SCREENSHOT:-"$build/screenshot-$scene.png"}
"$build/bridgehead" run "$scene" --seconds 5 --screenshot "$shot" "$@"
echo "play: no display here, so \"$scene\" ran headless for 5 s; its last frame is in $shot"
