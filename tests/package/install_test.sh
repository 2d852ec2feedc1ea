#!/bin/sh
# Installs the built game into a temporary prefix and runs the installed copy headless from an
# unrelated folder: it must find its content and font under PREFIX/share/bridgehead.
#   tests/package/install_test.sh BUILD_DIR
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/bridgehead"
for f in LICENSE NOTICE; do test -f "$prefix/share/doc/bridgehead/$f"; done
test -f "$prefix/share/bridgehead/content/fonts/DejaVuSans.ttf"
test -f "$prefix/share/bridgehead/content/fonts/LICENSE-DejaVu.txt"
cd "$prefix"
unset BRIDGEHEAD_CONTENT
out=$("$prefix/bin/bridgehead" run range --frames 30 --quiet)
echo "$out" | grep -q 'ran "Range" for 30 frames'
"$prefix/bin/bridgehead" lint | grep -q ' 0 problems'
"$prefix/bin/bridgehead" --version | grep -q '^bridgehead [0-9]'
echo "installed game ran: $out" | head -1
