#!/usr/bin/env bash
# The drawing engine's figures in one go:
#   1. engine_bench: per drawing (the real packages in ../shared/corpus and a
#      generated 50 pages x 500 shapes drawing), the time to open and walk it
#      next to the time to only inflate its page and master parts, and the
#      ratio of the two;
#   2. one whole velmora-search run over every real drawing of the corpus,
#      wall time and peak memory.
# Usage: bench/run.sh [BUILD_DIR]   (default: build; builds what is missing)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}

source "$here/bench/build_targets.sh"
bench_build "$build" engine_bench velmora-search

echo "== open-and-walk against inflate-only"
"$build/bin/engine_bench" --benchmark_min_time=0.2s --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

corpus="$here/../shared/corpus/real"
if [ -d "$corpus" ]; then
    echo
    echo "== velmora-search -t e over every drawing in $corpus"
    status=0
    /usr/bin/time -f "%e s wall, %M KB peak" "$build/bin/velmora-search" -t e "$corpus"/* >/dev/null 2>/tmp/velmora-bench-errors.txt || status=$?
    tail -n 1 /tmp/velmora-bench-errors.txt
    echo "exit status $status; $(grep -c ': ' /tmp/velmora-bench-errors.txt || true) unreadable drawing(s) reported"
else
    echo "(../shared/corpus is absent: no whole-command timing)"
fi
