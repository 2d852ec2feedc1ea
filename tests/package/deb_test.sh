#!/bin/sh
# Makes the Debian package from the build, checks its dependencies and contents, unpacks it and
# runs the unpacked game headless.
#   tests/package/deb_test.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/bridgehead_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libbullet libopenal1 librecast libsqlite3 libegl-mesa0 libgl1-mesa-dri; do
    echo "$depends" | grep -q "$lib" || { echo "the package does not depend on $lib: $depends"; exit 1; }
done
dpkg-deb -x "$deb" "$work/root"
root=$work/root/usr
test -x "$root/bin/bridgehead"
test -f "$root/share/doc/bridgehead/NOTICE"
test -f "$root/share/bridgehead/content/scenes/registry.json"
cd "$work"
unset BRIDGEHEAD_CONTENT
"$root/bin/bridgehead" run range --frames 10 --quiet | grep -q 'ran "Range" for 10 frames'
echo "package $(basename "$deb") unpacked and ran"
