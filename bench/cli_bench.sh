#!/usr/bin/env bash
# velmora-search on a batch, next to what people use today, in one run:
#
#   1. a corpus of N drawings: the real drawings of ../shared/corpus/real
#      replicated (hard links, folders of 100) plus generated large .vsdx
#      drawings (a tenth of N, 5 pages x 200 shapes);
#   2. velmora-search -j1 and -j2 over the corpus folder (walked), run in turn
#      and checked byte for byte against each other;
#   3. a shell loop of vsd2text piped into grep over the same real drawings
#      (skipped with a note when vsd2text is not installed: Debian's
#      libvisio-tools has it);
#   4. for the .vsdx packages alone (the real ones, then the generated ones):
#      velmora-search -j2 next to the least any reader must spend, inflating
#      their page and master parts on as many threads (bench/inflate_only.cpp);
#   5. peak memory of velmora-search -j2 over 1,000 and over 10,000 drawings.
#
# Each figure is the median wall time of RUNS runs (default 3) and its ratio
# to velmora-search -j2 on the same drawings; peak memory comes from
# bench/peak_run.cpp. Nothing is kept: the corpus lives in a temporary
# folder removed at the end.
#
# Usage: bench/cli_bench.sh [BUILD_DIR] [N]     (defaults: build, 1000)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
count=${2:-1000}
runs=${RUNS:-3}
text=${TEXT:-e}
jobs=${JOBS:-2}

source "$here/bench/build_targets.sh"
bench_build "$build" velmora-search peak_run inflate_only cli_bench_corpus
bin=$build/bin
search=$bin/velmora-search

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-cli-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Links a file, or copies it where a link cannot be made.
place() { ln "$1" "$2" 2>/dev/null || cp "$1" "$2"; }

real_src=$here/../shared/corpus/real
mapfile -t real < <(find "$real_src" -maxdepth 1 -type f \( -iname '*.vsd' -o -iname '*.vsdx' -o -iname '*.vsdm' -o -iname '*.vdx' \) 2>/dev/null | sort)
if [ "${#real[@]}" -eq 0 ]; then
    echo "note: $real_src is absent; the corpus is generated drawings only and the vsd2text column is left out"
fi

echo "== building the corpus: $count drawings in $work"
for i in 0 1 2 3; do
    "$bin/cli_bench_corpus" "$work/large$i.vsdx" 5 200
done
# make_set DIR N: N drawings in folders of 100, real ones and every tenth
# a generated large one.
make_set() {
    local dir=$1 n=$2 i f
    for ((i = 0; i < n; i++)); do
        mkdir -p "$dir/d$((i / 100))"
        if [ "${#real[@]}" -eq 0 ] || [ $((i % 10)) -eq 9 ]; then
            place "$work/large$((i % 4)).vsdx" "$dir/d$((i / 100))/g$i.vsdx"
        else
            f=${real[$((i % ${#real[@]}))]}
            place "$f" "$dir/d$((i / 100))/r${i}_$(basename "$f")"
        fi
    done
}
make_set "$work/corpus" "$count"
find "$work/corpus" -type f -name 'r*' | sort > "$work/real.list"
find "$work/corpus" -type f -name 'r*' \( -iname '*.vsdx' -o -iname '*.vsdm' \) | sort > "$work/vsdx.list"
find "$work/corpus" -type f -name 'g*.vsdx' | sort > "$work/gen.list"

# measure NAME COMMAND...: RUNS runs, median wall time and the largest peak
# memory kept as NAME's figures.
declare -A wall peak
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
measure() {
    local name=$1 r
    shift
    local times=() kb=0
    for ((r = 0; r < runs; r++)); do
        "$bin/peak_run" "$work/result" "$@" > /dev/null 2>> "$work/stderr" || true
        read -r t m < "$work/result"
        times+=("$t")
        [ "$m" -gt "$kb" ] && kb=$m
    done
    wall[$name]=$(median "${times[@]}")
    peak[$name]=$kb
}

# A warm-up read, so every column starts with the files in the page cache.
"$search" -j "$jobs" -t "$text" "$work/corpus" > /dev/null 2>&1 || true

# -j1 and -j2 run in turn, run for run, so a machine that speeds up or
# slows down during the measurement moves both alike; the speed-up is the
# median of the pairs' ratios.
measure_pair() {
    local r t1 t2 m1 m2 kb1=0 kb2=0 times1=() times2=() ratios=()
    for ((r = 0; r < runs; r++)); do
        "$bin/peak_run" "$work/result" "$search" -j1 -t "$text" "$work/corpus" > /dev/null 2>> "$work/stderr" || true
        read -r t1 m1 < "$work/result"
        "$bin/peak_run" "$work/result" "$search" -j2 -t "$text" "$work/corpus" > /dev/null 2>> "$work/stderr" || true
        read -r t2 m2 < "$work/result"
        times1+=("$t1")
        times2+=("$t2")
        ratios+=("$(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.4f", a / b }')")
        [ "$m1" -gt "$kb1" ] && kb1=$m1
        [ "$m2" -gt "$kb2" ] && kb2=$m2
    done
    wall[j1]=$(median "${times1[@]}")
    wall[j2]=$(median "${times2[@]}")
    peak[j1]=$kb1
    peak[j2]=$kb2
    speedup=$(median "${ratios[@]}")
}

echo "== measuring ($runs runs each; load: $(cut -d' ' -f1-3 /proc/loadavg))"
measure_pair
"$search" -j1 -t "$text" "$work/corpus" > "$work/out1" 2> "$work/err1" || true
"$search" -j2 -t "$text" "$work/corpus" > "$work/out2" 2> "$work/err2" || true
if cmp -s "$work/out1" "$work/out2" && cmp -s "$work/err1" "$work/err2"; then
    identical="yes ($(wc -l < "$work/out1") lines)"
else
    identical="NO"
fi

have_vsd2text=no
if [ -s "$work/real.list" ]; then
    measure real_j2 "$search" -j2 --files-from "$work/real.list" -t "$text"
    if command -v vsd2text > /dev/null; then
        have_vsd2text=yes
        cat > "$work/loop.sh" << 'LOOP'
while IFS= read -r f; do vsd2text "$f" 2>/dev/null | grep -iF -- "$1" > /dev/null; done < "$2"
LOOP
        measure vsd2text bash "$work/loop.sh" "$text" "$work/real.list"
    fi
fi
if [ -s "$work/vsdx.list" ]; then
    measure vsdx_j2 "$search" -j2 --files-from "$work/vsdx.list" -t "$text"
    measure inflate bash -c '"$0" -j 2 < "$1"' "$bin/inflate_only" "$work/vsdx.list"
fi
measure gen_j2 "$search" -j2 --files-from "$work/gen.list" -t "$text"
measure gen_inflate bash -c '"$0" -j 2 < "$1"' "$bin/inflate_only" "$work/gen.list"

# Memory against the number of drawings: the same mix, ten times as many.
make_set "$work/big" $((count * 10))
find "$work/big" -type f | sort > "$work/big.list"
head -n "$count" "$work/big.list" > "$work/small.list"
measure mem_small "$search" -j2 --files-from "$work/small.list" -t "$text"
measure mem_big "$search" -j2 --files-from "$work/big.list" -t "$text"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
row() { printf '%-44s %8s %10s %9s %9s\n' "$1" "$2" "$3" "$4" "$5"; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

nreal=$(wc -l < "$work/real.list")
nvsdx=$(wc -l < "$work/vsdx.list")
ngen=$(wc -l < "$work/gen.list")
echo
row "" drawings "median s" "x -j2" "peak MB"
row "velmora-search -j1 (folder walked)" "$count" "${wall[j1]}" "$(ratio "${wall[j1]}" "${wall[j2]}")" "$(mb "${peak[j1]}")"
row "velmora-search -j2 (folder walked)" "$count" "${wall[j2]}" "1.00" "$(mb "${peak[j2]}")"
if [ -n "${wall[real_j2]:-}" ]; then
    row "velmora-search -j2, real drawings" "$nreal" "${wall[real_j2]}" "1.00" "$(mb "${peak[real_j2]}")"
    if [ "$have_vsd2text" = yes ]; then
        row "vsd2text | grep loop, real drawings" "$nreal" "${wall[vsd2text]}" \
            "$(ratio "${wall[vsd2text]}" "${wall[real_j2]}")" "$(mb "${peak[vsd2text]}")"
    else
        row "vsd2text | grep loop" "-" "-" "-" "-"
        echo "  (vsd2text is not installed: Debian's libvisio-tools provides it)"
    fi
fi
if [ -n "${wall[vsdx_j2]:-}" ]; then
    row "velmora-search -j2, real .vsdx" "$nvsdx" "${wall[vsdx_j2]}" "1.00" "$(mb "${peak[vsdx_j2]}")"
    row "inflate page+master parts, real .vsdx" "$nvsdx" "${wall[inflate]}" \
        "$(ratio "${wall[inflate]}" "${wall[vsdx_j2]}")" "$(mb "${peak[inflate]}")"
fi
row "velmora-search -j2, generated .vsdx" "$ngen" "${wall[gen_j2]}" "1.00" "$(mb "${peak[gen_j2]}")"
row "inflate page+master parts, generated .vsdx" "$ngen" "${wall[gen_inflate]}" \
    "$(ratio "${wall[gen_inflate]}" "${wall[gen_j2]}")" "$(mb "${peak[gen_inflate]}")"
row "velmora-search -j2, memory at N" "$count" "${wall[mem_small]}" "-" "$(mb "${peak[mem_small]}")"
row "velmora-search -j2, memory at 10 N" "$((count * 10))" "${wall[mem_big]}" "-" "$(mb "${peak[mem_big]}")"
echo
echo "-j2 over -j1 speed-up: $(printf '%.2f' "$speedup")x on $(nproc) cores (median of $runs paired runs); -j1 and -j2 output identical: $identical"
echo "peak memory at 10 N over N: $(ratio "${peak[mem_big]}" "${peak[mem_small]}")"
echo "load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
