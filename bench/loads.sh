#!/usr/bin/env bash
# The load figures in one go, each from its benchmark program:
#   1. a file list of 50,000 entries through the window (adding, looking up,
#      reordering, removing, clearing, a whole search run);
#   2. 100,000 results rows through the output buttons (time and the longest
#      time the window went without handling events);
#   3. a drawing of 200 pages and 100,000 shapes, as .vsdx and .vdx (time and
#      peak memory of the engine and of velmora-search);
#   4. a 500 MB package streamed to /tmp and read the same two ways, then
#      deleted.
# Usage: bench/loads.sh [BUILD_DIR]   (default: build; builds what is missing)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}

source "$here/bench/build_targets.sh"
bench_build "$build" filelist_load_bench outputs_bench big_drawing_bench velmora-search

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
echo "== file list of 50,000 entries"
"$build/bin/filelist_load_bench" 50000
echo
echo "== 100,000 results rows"
"$build/bin/outputs_bench" 100000
echo
echo "== a drawing of 200 pages x 500 shapes"
"$build/bin/big_drawing_bench" 200 500
echo
echo "== a 500 MB drawing"
"$build/bin/big_drawing_bench" --huge 500
