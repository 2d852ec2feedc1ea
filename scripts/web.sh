#!/bin/sh
# The WebAssembly build: the game as a page for a phone's browser.
#
#   scripts/web.sh            installs what it needs, builds the libraries once into the cache
#                             folder, then the game into build-web/
#   scripts/web.sh --deps     only the libraries
#   scripts/web.sh --serve    builds, then serves build-web/ on http://localhost:8080/
#   scripts/web.sh --test [--quick]
#                             builds, then plays the page in headless Chromium (scripts/web/test.py;
#                             --quick leaves out the round of every registered scene)
#
#   BH_WEB_CACHE   the libraries' cache folder (default .web-cache/ in the checkout)
#   BH_WEB_BUILD   the build folder (default build-web/)
#   BH_JOBS        parallel build jobs (default: every core)
#
# Nothing is downloaded at build time but Debian's packages and source packages (through
# apt-get source, from a deb-src entry this script adds for itself).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${BH_WEB_CACHE:-"$root/.web-cache"}
build=${BH_WEB_BUILD:-"$root/build-web"}
jobs=${BH_JOBS:-$(nproc)}
mode=${1:-build}
began=$(date +%s)
# A line with the seconds since the script began (CI's log shows where the time goes).
stamp() { echo "web: $1 ($(($(date +%s) - began)) s)"; }
# Debian's emscripten runs on Debian's node modules (acorn), whatever node is first on PATH.
export NODE_PATH=/usr/share/nodejs
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi

need=""
for p in emscripten node-acorn binaryen cmake ninja-build tcl xz-utils dpkg-dev patch; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need="$need $p"
done
if [ "$mode" = "--test" ]; then
    dpkg-query -W -f='${Status}' chromium 2>/dev/null | grep -q "install ok installed" || need="$need chromium"
fi
srclist=/etc/apt/sources.list.d/bridgehead-web-src.sources
if [ ! -f "$srclist" ]; then
    echo "web: adding Debian's source packages to apt ($srclist)"
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' |
        $sudo tee "$srclist" >/dev/null
    updated=no
else
    updated=yes
fi
if [ -n "$need" ] || [ "$updated" = no ]; then
    $sudo apt-get update -qq
fi
if [ -n "$need" ]; then
    echo "web: installing$need"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $need >/dev/null
fi

prefix="$cache/prefix"
mkdir -p "$cache/src" "$prefix/lib" "$prefix/include"

# fetch PACKAGE: unpacks Debian's source package into the cache once; prints its folder.
fetch() {
    dir=$(find "$cache/src" -maxdepth 1 -type d -name "$1-*" | head -n 1)
    if [ -z "$dir" ]; then
        (cd "$cache/src" && apt-get source -qq "$1" >&2)
        dir=$(find "$cache/src" -maxdepth 1 -type d -name "$1-*" | head -n 1)
    fi
    [ -n "$dir" ] || { echo "web: no source of $1" >&2; exit 1; }
    echo "$dir"
}

if [ ! -f "$prefix/include/bullet/btBulletDynamicsCommon.h" ]; then
    echo "web: building Bullet"
    src=$(fetch bullet)
    emcmake cmake -S "$src" -B "$cache/bullet-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET2_DEMOS=OFF \
        -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
        -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF \
        -DINSTALL_LIBS=ON -DCMAKE_POLICY_DEFAULT_CMP0077=NEW >/dev/null
    cmake --build "$cache/bullet-build" -j "$jobs" --target BulletDynamics BulletCollision LinearMath
    for l in BulletDynamics BulletCollision LinearMath; do
        cp "$(find "$cache/bullet-build" -name "lib$l.a" | head -n 1)" "$prefix/lib/"
    done
    mkdir -p "$prefix/include/bullet"
    (cd "$src/src" && find . -name '*.h' | tar cf - -T -) | tar xf - -C "$prefix/include/bullet"
fi

if [ ! -f "$prefix/lib/libsqlite3.a" ]; then
    echo "web: building SQLite"
    src=$(fetch sqlite3)
    # The one-file form of the library is made by its own build (it needs tclsh), then compiled
    # for the web without threads or extension loading.
    mkdir -p "$cache/sqlite-build"
    (cd "$cache/sqlite-build" && [ -f sqlite3.c ] || { "$src/configure" --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null; })
    emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c "$cache/sqlite-build/sqlite3.c" -o "$cache/sqlite-build/sqlite3.o"
    emar rcs "$prefix/lib/libsqlite3.a" "$cache/sqlite-build/sqlite3.o"
    cp "$cache/sqlite-build/sqlite3.h" "$prefix/include/"
fi

# Recast/Detour from Debian's source package. Some mirrors lack this release's files of it; then
# the package of Debian's newer suites is taken from the same mirror through an apt setup of the
# cache's own (the system's sources stay as they are). apt checks every file it fetches against
# the suite's signed index; where the mirror lacks the package's .dsc, so that dpkg-source cannot
# unpack it, the two tarballs are checked against that index here, and unpacked and patched as
# dpkg-source would.
fetch_recast() {
    dir=$(find "$cache/src" -maxdepth 1 -type d -name "recastnavigation-*" | head -n 1)
    if [ -z "$dir" ] && ! (cd "$cache/src" && apt-get source -qq recastnavigation >&2 2>"$cache/recast-fetch.log"); then
        echo "web: recastnavigation's source is not on the mirror for this release; trying Debian's newer suites" >&2
        apt="$cache/apt"
        mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$cache/src/recast-newer"
        printf 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian %s main\n' \
            trixie unstable >"$apt/sources.list"
        opts="-o Dir::Etc::SourceList=$apt/sources.list -o Dir::Etc::SourceParts=/dev/null -o Dir::State::Lists=$apt/lists -o Dir::Cache=$apt"
        # shellcheck disable=SC2086
        apt-get $opts update -qq >&2 || true
        # shellcheck disable=SC2086
        for version in $(apt-cache $opts showsrc recastnavigation | sed -n 's/^Version: //p' | sort -r -V); do
            rm -f "$cache/src/recast-newer/"*
            # shellcheck disable=SC2086
            (cd "$cache/src/recast-newer" && apt-get $opts source -qq "recastnavigation=$version" >&2 2>>"$cache/recast-fetch.log") || true
            dir=$(find "$cache/src/recast-newer" -maxdepth 1 -type d -name "recastnavigation-*" | head -n 1)
            [ -n "$dir" ] && break
            orig=$(find "$cache/src/recast-newer" -maxdepth 1 -name "recastnavigation_*.orig.tar.*" | head -n 1)
            deb=$(find "$cache/src/recast-newer" -maxdepth 1 -name "recastnavigation_*.debian.tar.*" | head -n 1)
            [ -n "$orig" ] && [ -n "$deb" ] || continue
            # shellcheck disable=SC2086
            sums=$(apt-cache $opts showsrc recastnavigation | awk -v v="$version" 'BEGIN { RS = "" } index($0, "\nVersion: " v "\n")' |
                sed -n '/^Checksums-Sha256:/,/^[^ ]/p' | sed -n 's/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\)$/\1  \2/p')
            ok=yes
            for f in "$orig" "$deb"; do
                line=$(printf '%s\n' "$sums" | awk -v n="$(basename "$f")" '$2 == n' | head -n 1)
                if [ -z "$line" ] || ! (cd "$cache/src/recast-newer" && printf '%s\n' "$line" | sha256sum -c --quiet - >&2); then
                    echo "web: $f does not match the signed index" >&2
                    ok=no
                fi
            done
            [ "$ok" = yes ] || continue
            dir="$cache/src/recastnavigation-$version"
            mkdir -p "$dir"
            tar xf "$orig" -C "$dir" --strip-components=1
            tar xf "$deb" -C "$dir"
            if [ -f "$dir/debian/patches/series" ]; then
                for p in $(grep -v '^#' "$dir/debian/patches/series"); do patch -s -p1 -d "$dir" <"$dir/debian/patches/$p"; done
            fi
            break
        done
    fi
    [ -n "$dir" ] || dir=$(find "$cache/src" -maxdepth 1 -type d -name "recastnavigation-*" | head -n 1)
    [ -n "$dir" ] || echo "web: no source of recastnavigation (see $cache/recast-fetch.log): troops walk straight lines" >&2
    echo "$dir"
}

if [ ! -f "$prefix/lib/libRecast.a" ]; then
    echo "web: building Recast/Detour"
    src=$(fetch_recast) || src=""
fi
if [ ! -f "$prefix/lib/libRecast.a" ] && [ -n "$src" ]; then
    emcmake cmake -S "$src" -B "$cache/recast-build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
        -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF -DRECASTNAVIGATION_EXAMPLES=OFF >/dev/null
    cmake --build "$cache/recast-build" -j "$jobs" --target Recast Detour DetourCrowd
    mkdir -p "$prefix/include/recastnavigation"
    for l in Recast Detour DetourCrowd; do
        cp "$src/$l/Include/"*.h "$prefix/include/recastnavigation/"
    done
    # The libraries last: they are what says the step is done.
    for l in DetourCrowd Detour Recast; do
        cp "$(find "$cache/recast-build" -name "lib$l.a" | head -n 1)" "$prefix/lib/"
    done
fi

# The header-only libraries from their Debian packages, seen through links to their folders
# alone (the whole of /usr/include would bring the desktop's C library along).
for h in nlohmann CLI stb tiny_gltf.h; do
    [ -e "$prefix/include/$h" ] || ln -s "/usr/include/$h" "$prefix/include/$h"
done

# tinygltf's code, which Debian ships compiled for the desktop only, from its header (the game
# keeps its stb_image code to itself, so tinygltf gets a private copy).
if [ ! -f "$prefix/lib/libtinygltf.a" ]; then
    echo "web: building tinygltf"
    printf '#define TINYGLTF_IMPLEMENTATION\n#define STB_IMAGE_IMPLEMENTATION\n#define STB_IMAGE_STATIC\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#define STB_IMAGE_WRITE_STATIC\n#include <tiny_gltf.h>\n' >"$cache/tinygltf.cpp"
    em++ -std=c++17 -O2 -I"$prefix/include" -I"$prefix/include/stb" -I"$prefix/include/nlohmann" -c "$cache/tinygltf.cpp" -o "$cache/tinygltf.o"
    emar rcs "$prefix/lib/libtinygltf.a" "$cache/tinygltf.o"
fi
stamp "the libraries are in $prefix"
[ "$mode" = "--deps" ] && exit 0

# Configured every time: the libraries found in the cache (Recast/Detour or not) are settled then.
emcmake cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBH_WEB_PREFIX="$prefix" >/dev/null
cmake --build "$build" -j "$jobs"
cp "$root/scripts/web/index.html" "$root/scripts/web/manifest.webmanifest" "$root/scripts/web/icon.png" "$build/" 2>/dev/null || true
stamp "the page is $build/index.html"

case "$mode" in
    --serve)
        exec python3 "$root/scripts/web/serve.py" "$build" "${2:-8080}" ;;
    --test)
        # Debian's chromium driven from Python over its DevTools pipe (scripts/web/test.py); the
        # test serves the build itself on a free port.
        shift
        python3 "$root/scripts/web/test.py" "$build" "$@"
        stamp "the browser test passed"
        ;;
esac
