#!/usr/bin/env bash
# Peak memory of velmora-search on drawings that a few kilobytes turn into
# gigabytes of rows (see bench/row_flood_drawings.cpp), with -j1 and -j2:
# the rows stream to the output, so the peak stays near the engine's own
# need for one drawing whatever the rows amount to. Then drawings of a
# million shape data rows, searched with --in data: time and peak grow with
# the number of rows.
# Usage: bench/row_flood_bench.sh [BUILD_DIR]   (default: build)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}

source "$here/bench/build_targets.sh"
bench_build "$build" velmora-search peak_run row_flood_drawings

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/row_flood_drawings" "$work"

printf '%-22s %-4s %12s %10s %14s %6s\n' drawing jobs "peak KB" "wall s" "output bytes" exit
for case in "long-page-name.vsdx hit" "many-e.vsdx e" "one-shape-rows.vsdx hit --in data" \
    "master-rows.vsdx hit --in data"; do
    set -- $case
    for j in 1 2; do
        status=0
        "$build/bin/peak_run" "$work/result" "$build/bin/velmora-search" "-j$j" -t "$2" "${@:3}" "$work/$1" \
            2> "$work/stderr" | wc -c > "$work/bytes" || status=$?
        read -r seconds peak < "$work/result"
        printf '%-22s %-4s %12s %10s %14s %6s\n' "$1" "-j$j" "$peak" "$seconds" "$(cat "$work/bytes")" "$status"
    done
done
