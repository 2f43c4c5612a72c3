#!/usr/bin/env bash
# Every figure of the search's speed and memory in one table, from one run.
#
# Corpora (2,000 drawings each, COUNT to change):
#   real       hard links to the drawings of ../shared/corpus/real, about
#              45 % of them .vsd and the rest .vsdx/.vsdm, the kinds mixed
#              in name order; left out with a line saying so when the
#              corpus is absent;
#   generated  the drawings window_bench generates (3 pages x 30 shapes,
#              .vsdx), written once and read by every row.
#
# Rows, per corpus:
#   velmora-search -j1 and -j2 (-t TEXT --all-shapes, rows to /dev/null)
#   over every drawing, over the .vsdx/.vsdm alone and over the .vsd alone;
#   inflating the page and master parts of the .vsdx/.vsdm alone, on one
#   thread, with zlib and with libdeflate (bench/inflate_only; the libdeflate
#   row says n/a while inflate_only takes no --lib);
#   vsd2text FILE >/dev/null, one process per drawing in a shell loop, the
#   drawings it fails on counted (n/a when vsd2text is not installed:
#   `scripts/install-deps.sh bench`, or reads none of the corpus's first 20
#   drawings, as with the generated ones);
#   the engine alone on one thread and the window's search run, each
#   drawing read at its turn and with the next ones read ahead on every
#   core (bench/window_bench --from).
# Then the peak memory of velmora-search -j2 over 1,000 drawings and over
# 10,000 (the 2,000 five times over, as links), real ones when there are.
#
# Timing: the rows of a group (all drawings; .vsdx; .vsd; window; memory)
# take turns: one unmeasured warm-up run of each, then N rounds in which
# each runs once. A time is the median of the rounds; a ratio is the median
# of the rounds' ratios, both sides from the same round. The vsd2text loop
# warms up on its first 50 drawings only: the search's warm-up run just
# before it has read them all.
#
# Usage: bench/side_by_side.sh [BUILD_DIR] [N]   (defaults: build, 5)
#   TEXT (default e), COUNT (2000), REAL_VSD (how many of the real
#   drawings are .vsd, default 45 % of COUNT), MEM_RUNS (rounds of the
#   memory group, default 3 or N when smaller: peak memory hardly moves from
#   run to run, and 10,000 drawings take long). What each step does goes to
#   stderr; the table to stdout.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
runs=${2:-${N:-5}}
text=${TEXT:-e}
count=${COUNT:-2000}
real_vsd=${REAL_VSD:-$((count * 45 / 100))}
mem_runs=${MEM_RUNS:-$((runs < 3 ? runs : 3))}

say() { echo "side_by_side: $*" >&2; }

source "$here/bench/build_targets.sh"
bench_build "$build" velmora-search inflate_only window_bench peak_run >&2
bin=$build/bin

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-side-by-side.XXXXXX")
trap 'rm -rf "$work"' EXIT
log=$work/stderr.log
started=$SECONDS

# inflate_only takes --lib when it accepts libdeflate and refuses a library
# it does not know (one that ignores its options accepts both).
zlib_args=()
have_libdeflate=no
if "$bin/inflate_only" --lib libdeflate < /dev/null > /dev/null 2>&1 \
    && ! "$bin/inflate_only" --lib no-such-library < /dev/null > /dev/null 2>&1; then
    have_libdeflate=yes
    zlib_args=(--lib zlib)
fi
have_vsd2text=no
command -v vsd2text > /dev/null && have_vsd2text=yes

# ---------------------------------------------------------------- corpora
# Links a file, or copies it where a link cannot be made.
place() { ln "$1" "$2" 2>/dev/null || cp "$1" "$2"; }

# lists CORPUS DIR: the corpus's lists of all its drawings, of its
# .vsdx/.vsdm and of its .vsd, in name order.
lists() {
    find "$2" -maxdepth 1 -type f | sort > "$work/$1.all"
    grep -iE '\.vsd[xm]$' "$work/$1.all" > "$work/$1.vsdx" || true
    grep -iE '\.vsd$' "$work/$1.all" > "$work/$1.vsd" || true
}

corpora=()
real_src=$here/../shared/corpus/real
mapfile -t vsd_src < <(find "$real_src" -maxdepth 1 -type f -iname '*.vsd' 2>/dev/null | sort)
mapfile -t vsdx_src < <(find "$real_src" -maxdepth 1 -type f \( -iname '*.vsdx' -o -iname '*.vsdm' \) 2>/dev/null | sort)
if [ "${#vsd_src[@]}" -gt 0 ] || [ "${#vsdx_src[@]}" -gt 0 ]; then
    [ "${#vsd_src[@]}" -eq 0 ] && real_vsd=0
    [ "${#vsdx_src[@]}" -eq 0 ] && real_vsd=$count
    say "linking $count real drawings ($real_vsd .vsd) into $work/real"
    mkdir "$work/real"
    v=0 x=0
    for ((k = 0; k < count; k++)); do
        # Drawing k is a .vsd when the running share of .vsd steps up at
        # k, which spreads them evenly through the name order.
        if [ $(((k + 1) * real_vsd / count)) -gt $((k * real_vsd / count)) ]; then
            f=${vsd_src[$((v++ % ${#vsd_src[@]}))]}
        else
            f=${vsdx_src[$((x++ % ${#vsdx_src[@]}))]}
        fi
        place "$f" "$(printf '%s/d%05d.%s' "$work/real" "$k" "${f##*.}")"
    done
    lists real "$work/real"
    corpora+=(real)
fi
say "writing $count generated drawings into $work/generated"
"$bin/window_bench" --write "$work/generated" "$count" > /dev/null 2>> "$log"
lists generated "$work/generated"
corpora+=(generated)

# megabytes LIST: the size of the listed files, each link counted.
megabytes() { tr '\n' '\0' < "$1" | xargs -0r stat -c %s | awk '{s += $1} END {printf "%.1f", s / 1e6}'; }

# ---------------------------------------------------------------- timing
declare -A times peak
# run KEY [warm]: one run of the row KEY (CORPUS:ROW); unless warm, its
# wall time joins times[KEY] and its peak memory peak[KEY].
run() {
    local key=$1 warm=${2:-} corpus=${1%%:*} row=${1#*:} t kb
    local list=$work/$corpus.all input=/dev/null
    local cmd=()
    case $row in
        j1 | j2) cmd=("$bin/velmora-search" "-${row}" -t "$text" --all-shapes --files-from "$list") ;;
        vsdx-j? | vsd-j?) cmd=("$bin/velmora-search" "-${row#*-}" -t "$text" --all-shapes --files-from "$work/$corpus.${row%-*}") ;;
        zlib) cmd=("$bin/inflate_only" "${zlib_args[@]}") input=$work/$corpus.vsdx ;;
        libdeflate) cmd=("$bin/inflate_only" --lib libdeflate) input=$work/$corpus.vsdx ;;
        vsd2text)
            if [ -n "$warm" ]; then
                head -n 50 "$list" > "$work/warm.list"
                list=$work/warm.list
            fi
            # The drawings vsd2text fails on are counted, as they take it
            # less time than those it reads.
            cmd=(bash -c 'n=0; while IFS= read -r f; do vsd2text "$f" > /dev/null || n=$((n + 1)); done < "$0"; echo "$n" > "$1"' \
                "$list" "$work/$corpus.vsd2text-failed") ;;
        mem-*) cmd=("$bin/velmora-search" -j2 -t "$text" --all-shapes --files-from "$work/$row.list") ;;
        window)
            # One process gives both times: the engine alone, then the window.
            "$bin/window_bench" --text "$text" --from "$work/$corpus" 0 > "$work/window.out" 2>> "$log" || true
            [ -n "$warm" ] && return
            t=$(awk '/^engine alone/ {print $3}' "$work/window.out")
            times[$corpus:engine]+="${t:-nan} "
            t=$(awk '/^window, read at turn/ {print $5}' "$work/window.out")
            times[$corpus:window-turn]+="${t:-nan} "
            t=$(awk '/^window, read ahead/ {print $4}' "$work/window.out")
            times[$key]+="${t:-nan} "
            return ;;
    esac
    "$bin/peak_run" "$work/result" "${cmd[@]}" < "$input" > /dev/null 2>> "$log" || true
    [ -n "$warm" ] && return
    read -r t kb < "$work/result"
    times[$key]+="$t "
    [ "$kb" -gt "${peak[$key]:-0}" ] && peak[$key]=$kb
    return 0
}

# rounds R KEY...: a warm-up run of each KEY, then R rounds of them in turn.
rounds() {
    local r=$1 i key
    shift
    say "warming up: $* (load $(cut -d' ' -f1 /proc/loadavg), $((SECONDS - started)) s in)"
    for key; do run "$key" warm; done
    for ((i = 1; i <= r; i++)); do
        say "round $i of $r: $*"
        for key; do run "$key"; done
    done
}

median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR] = $1} END {if (NR == 0) print ""; else if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
# ratio A B: the median of the rounds' A / B, then their least and
# greatest in brackets.
ratio() {
    local r
    r=$(paste -d' ' <(tr ' ' '\n' <<< "${times[$1]:-}" | grep .) <(tr ' ' '\n' <<< "${times[$2]:-}" | grep .) \
        | awk '$2 > 0 {print $1 / $2}')
    [ -n "$r" ] || return 0
    printf '%.2f (%.2f-%.2f)' "$(median <<< "$r")" "$(sort -g <<< "$r" | head -n 1)" "$(sort -g <<< "$r" | tail -n 1)"
}

for corpus in "${corpora[@]}"; do
    rows=("$corpus:j1" "$corpus:j2")
    if [ "$have_vsd2text" = yes ]; then
        # Only timed on drawings vsd2text can read: one of the first 20 at least.
        while IFS= read -r f; do
            if vsd2text "$f" > /dev/null 2>&1; then
                rows+=("$corpus:vsd2text")
                break
            fi
        done < <(head -n 20 "$work/$corpus.all")
    fi
    rounds "$runs" "${rows[@]}"
    if [ -s "$work/$corpus.vsdx" ]; then
        rows=("$corpus:vsdx-j1" "$corpus:vsdx-j2" "$corpus:zlib")
        [ "$have_libdeflate" = yes ] && rows+=("$corpus:libdeflate")
        rounds "$runs" "${rows[@]}"
    fi
    [ -s "$work/$corpus.vsd" ] && rounds "$runs" "$corpus:vsd-j1" "$corpus:vsd-j2"
    rounds "$runs" "$corpus:window"
done

# Memory: the first 1,000 drawings of a corpus, and the whole of it five
# times over as links.
mem_corpus=${corpora[0]}
head -n 1000 "$work/$mem_corpus.all" > "$work/mem-small.list"
say "linking 5 x $count drawings for the memory rows"
for ((i = 0; i < 5; i++)); do
    mkdir "$work/mem$i"
    while IFS= read -r f; do
        place "$f" "$work/mem$i/${f##*/}"
    done < "$work/$mem_corpus.all"
    find "$work/mem$i" -type f | sort
done > "$work/mem-big.list"
rounds "$mem_runs" "$mem_corpus:mem-small" "$mem_corpus:mem-big"

# ---------------------------------------------------------------- table
line() { printf '%-10s %-40s %6s %7s %9s %8s  %s\n' "$@"; }
seconds() { local m; m=$(median <<< "${times[$1]:-}"); [ -n "$m" ] && printf '%.3f' "$m" || echo n/a; }
mb() { [ -n "${peak[$1]:-}" ] && awk -v k="${peak[$1]}" 'BEGIN {printf "%.1f", k / 1024}' || echo -; }
# row KEY LABEL FILES MB [RATIO-LABEL A B]
row() {
    local r=""
    if [ $# -gt 4 ]; then
        r=$(ratio "$6" "$7")
        r="$5 ${r:-n/a}"
    fi
    line "${1%%:*}" "$2" "$3" "$4" "$(seconds "$1")" "$(mb "$1")" "$r"
}
na() { line "$1" "$2" "$3" "$4" n/a - "$5"; }

echo
echo "velmora-search -t $text --all-shapes; median of $runs paired rounds (memory: $mem_runs); $(nproc) cores"
line corpus row files MB "median s" "peak MB" "ratio: median of the rounds' (least-greatest)"
[ "${#corpora[@]}" -eq 1 ] && line real "skipped: ../shared/corpus/real is absent" - - - - ""
for c in "${corpora[@]}"; do
    n_all=$(wc -l < "$work/$c.all") mb_all=$(megabytes "$work/$c.all")
    n_x=$(wc -l < "$work/$c.vsdx") mb_x=$(megabytes "$work/$c.vsdx")
    n_v=$(wc -l < "$work/$c.vsd") mb_v=$(megabytes "$work/$c.vsd")
    row "$c:j1" "velmora-search -j1" "$n_all" "$mb_all"
    row "$c:j2" "velmora-search -j2" "$n_all" "$mb_all" "-j1 / -j2" "$c:j1" "$c:j2"
    if [ -n "${times[$c:vsd2text]:-}" ]; then
        failed=$(cat "$work/$c.vsd2text-failed")
        label="vsd2text loop"
        [ "$failed" -gt 0 ] && label="vsd2text loop ($failed unread)"
        row "$c:vsd2text" "$label" "$n_all" "$mb_all" "loop / -j2" "$c:vsd2text" "$c:j2"
    elif [ "$have_vsd2text" = yes ]; then
        na "$c" "vsd2text loop (reads none of the first 20)" "$n_all" "$mb_all" "loop / -j2 n/a"
    else
        na "$c" "vsd2text loop (not installed)" "$n_all" "$mb_all" "loop / -j2 n/a"
    fi
    if [ "$n_x" -gt 0 ]; then
        row "$c:vsdx-j1" ".vsdx/.vsdm: velmora-search -j1" "$n_x" "$mb_x"
        row "$c:vsdx-j2" ".vsdx/.vsdm: velmora-search -j2" "$n_x" "$mb_x" "-j1 / -j2" "$c:vsdx-j1" "$c:vsdx-j2"
        row "$c:zlib" ".vsdx/.vsdm: zlib inflation only" "$n_x" "$mb_x" "-j1 / zlib" "$c:vsdx-j1" "$c:zlib"
        if [ "$have_libdeflate" = yes ]; then
            row "$c:libdeflate" ".vsdx/.vsdm: libdeflate inflation only" "$n_x" "$mb_x" "-j1 / libdeflate" "$c:vsdx-j1" "$c:libdeflate"
        else
            na "$c" ".vsdx/.vsdm: libdeflate inflation only" "$n_x" "$mb_x" "-j1 / libdeflate n/a"
        fi
    else
        na "$c" ".vsdx/.vsdm (none)" 0 0.0 ""
    fi
    if [ "$n_v" -gt 0 ]; then
        row "$c:vsd-j1" ".vsd: velmora-search -j1" "$n_v" "$mb_v"
        row "$c:vsd-j2" ".vsd: velmora-search -j2" "$n_v" "$mb_v" "-j1 / -j2" "$c:vsd-j1" "$c:vsd-j2"
    else
        na "$c" ".vsd (none)" 0 0.0 ""
    fi
    row "$c:engine" "engine alone, one thread (window_bench)" "$n_all" "$mb_all"
    row "$c:window-turn" "window, each drawing read at its turn" "$n_all" "$mb_all" "window / engine" "$c:window-turn" "$c:engine"
    row "$c:window" "window, next drawings read ahead" "$n_all" "$mb_all" "window / engine" "$c:window" "$c:engine"
done
m=$mem_corpus
n_small=$(wc -l < "$work/mem-small.list") n_big=$(wc -l < "$work/mem-big.list")
row "$m:mem-small" "memory: velmora-search -j2" "$n_small" "$(megabytes "$work/mem-small.list")"
row "$m:mem-big" "memory: velmora-search -j2" "$n_big" "$(megabytes "$work/mem-big.list")"
awk -v a="${peak[$m:mem-big]:-0}" -v b="${peak[$m:mem-small]:-0}" -v n="$n_big" -v s="$n_small" \
    'BEGIN {if (b > 0) printf "peak memory over %d drawings / over %d: %.2f\n", n, s, a / b}'
echo "inflate_only --lib: $have_libdeflate; vsd2text: $have_vsd2text; $((SECONDS - started)) s; load after: $(cut -d' ' -f1-3 /proc/loadavg)"
