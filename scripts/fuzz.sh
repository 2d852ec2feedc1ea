#!/bin/sh
# Builds the fuzz targets of fuzz/ with clang (libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer), seeds their corpora from content/, and runs each for SECONDS.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
#   SECONDS  how long each target runs (default 30; 0 builds and seeds only)
#   TARGET   fuzz_scene fuzz_input fuzz_animation fuzz_flag_list fuzz_prefs fuzz_skin_material
#            (default: all)
# BH_FUZZ_DIR names the build folder (default build-fuzz), BH_JOBS the build jobs. Findings are
# written to BH_FUZZ_DIR/findings/; the grown corpora stay in BH_FUZZ_DIR/corpus/. BH_FUZZ_SEED
# fixes libFuzzer's random seed, so that a run from the same corpus tries the same inputs in the
# same order (by default each run picks its own).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${BH_FUZZ_DIR:-"$root/build-fuzz"}
seconds=${1:-30}
[ $# -gt 0 ] && shift
targets=${*:-"fuzz_scene fuzz_input fuzz_animation fuzz_flag_list fuzz_prefs fuzz_skin_material"}
jobs=${BH_JOBS:-$(nproc)}

if [ ! -f "$dir/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize \
        -DCMAKE_C_FLAGS_SANITIZE="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -gline-tables-only" \
        -DBH_SANITIZE=ON -DBH_FUZZ=ON -DBH_BENCH=OFF ${BH_CMAKE_FLAGS:-} >/dev/null
fi
# shellcheck disable=SC2086
cmake --build "$dir" -j "$jobs" --target bridgehead $targets

# Seeds: every content file of each reader's kind; a leading byte picks the reader where a
# target has two.
seeds="$dir/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"
seed() {  # seed TARGET PREFIX_BYTE FILE...
    target=$1 prefix=$2
    shift 2
    mkdir -p "$seeds/$target"
    for f in "$@"; do
        [ -f "$f" ] || continue
        out="$seeds/$target/$(basename "$(dirname "$f")")-$(basename "$f")"
        if [ -n "$prefix" ]; then { printf "$prefix"; cat "$f"; } >"$out"; else cp "$f" "$out"; fi
    done
}
seed fuzz_scene '\000' $(find "$root/content/scenes" -name '*.json' ! -name registry.json)
seed fuzz_scene '\001' $(find "$root/content/templates" -name '*.json')
seed fuzz_input '' $(find "$root/content/input" -name '*.json')
seed fuzz_animation '\000' $(find "$root/content/controllers" -name '*.json' ! -name '*.clip.json')
seed fuzz_animation '\001' $(find "$root/content/controllers" -name '*.clip.json')
seed fuzz_skin_material '\000' $(find "$root/content/skins" -name '*.json')
seed fuzz_skin_material '\001' $(find "$root/content/materials" -name '*.json')
mkdir -p "$seeds/fuzz_flag_list"
printf '' >"$seeds/fuzz_flag_list/empty"
printf 'AgMAAAAF' >"$seeds/fuzz_flag_list/three"
printf 'AQAAAAE=' >"$seeds/fuzz_flag_list/one"
mkdir -p "$seeds/fuzz_prefs"
store="$seeds/fuzz_prefs/store.sqlite"
BRIDGEHEAD_CONTENT="$root/content" "$dir/bridgehead" prefs --prefs "$store" set Muted --int 1 >/dev/null
"$dir/bridgehead" prefs --prefs "$store" set Sensitivity --float 0.5 >/dev/null
"$dir/bridgehead" prefs --prefs "$store" set GunsToUse --bools 1,0,1 >/dev/null
rm -f "$store-wal" "$store-shm"

[ "$seconds" -gt 0 ] || exit 0
mkdir -p "$dir/findings"
status=0
for t in $targets; do
    mkdir -p "$dir/corpus/$t"
    dict=""
    seed_option=""
    [ -n "${BH_FUZZ_SEED:-}" ] && seed_option="-seed=$BH_FUZZ_SEED"
    [ -f "$root/fuzz/${t#fuzz_}.dict" ] && dict="-dict=$root/fuzz/${t#fuzz_}.dict"
    echo "fuzz: $t for ${seconds}s"
    # shellcheck disable=SC2086
    if ! "$dir/fuzz/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
        -artifact_prefix="$dir/findings/$t-" $seed_option $dict "$dir/corpus/$t" "$seeds/$t" >"$dir/findings/$t.log" 2>&1; then
        echo "fuzz: $t found a fault: see $dir/findings/$t.log"
        tail -n 40 "$dir/findings/$t.log"
        status=1
    else
        grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$dir/findings/$t.log" | tr '\n' ' '
        echo
    fi
done
exit $status
