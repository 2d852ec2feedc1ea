#!/bin/bash
# The battle benchmark's cost per troop, taken in pairs on a shared machine whose speed drifts
# from minute to minute: one figure alone says little there, a comparison made round by round
# holds.
#
#   scripts/bench-pairs.sh ROUNDS BUILD [BUILD ...]
#
# BUILD is a build folder holding bh_bench. Each round runs every build in turn, each troop count
# (50 and 1,000) in a fresh process timing about a second of frames, and reads its per_troop
# figure (ns). Printed for each build: the median and least per_troop at each count over the
# rounds, the median of each round's 1,000/50 ratio, and, against the first build, the median
# of the round-by-round ratios at each count (below 1 is faster), each with every round's value.
set -euo pipefail
if [ $# -lt 2 ]; then
    sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
rounds=$1
shift
for build in "$@"; do
    [ -x "$build/bh_bench" ] || { echo "bench-pairs: no bh_bench in $build" >&2; exit 2; }
done
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for r in $(seq "$rounds"); do
    b=0
    for build in "$@"; do
        b=$((b + 1))
        for troops in 50 1000; do
            frames=$([ "$troops" = 50 ] && echo 30000 || echo 1200)
            line=$(cd "$build" && BH_BATTLE_FRAMES=$frames ./bh_bench --benchmark_filter="BM_Battle/$troops/" 2>/dev/null |
                grep -E "^BM_Battle/$troops/")
            echo "$r $b $troops $line" >>"$out"
        done
    done
done
python3 - "$out" "$@" <<'PY'
import re, statistics as st, sys

figures = {}
for line in open(sys.argv[1]):
    r, b, troops, rest = (line.split(maxsplit=3) + [""])[:4]
    m = re.search(r"per_troop=([0-9.]+)([nu])s", rest)
    if not m:
        sys.exit(f"bench-pairs: no per_troop figure in round {r} of {sys.argv[1 + int(b)]} at {troops} troops")
    figures[(int(r), int(b), int(troops))] = float(m.group(1)) * (1000 if m.group(2) == "u" else 1)
names = sys.argv[2:]  # a build given twice is two builds (the machine's noise against itself)
builds = range(1, len(names) + 1)
rounds = sorted({k[0] for k in figures})

def listed(values):
    return " ".join(f"{v:.2f}" for v in values)

for build in builds:
    small = [figures[(r, build, 50)] for r in rounds]
    big = [figures[(r, build, 1000)] for r in rounds]
    ratio = [b / s for b, s in zip(big, small)]
    print(f"{names[build - 1]}: 50 troops median {st.median(small):.0f} ns, least {min(small):.0f}; "
          f"1000 troops median {st.median(big):.0f} ns, least {min(big):.0f}; "
          f"1000/50 median {st.median(ratio):.2f} ({listed(ratio)})")
    if build != 1:
        for troops in (50, 1000):
            pair = [figures[(r, build, troops)] / figures[(r, 1, troops)] for r in rounds]
            print(f"  against {names[0]} at {troops} troops: median {st.median(pair):.3f} ({listed(pair)})")
PY
