#!/usr/bin/env bash
# What searching beyond shape text costs: velmora-search over the real
# drawings of ../shared/corpus, each linked COPIES times (default 20), with
# the default (text only) and with --in text,name,data,user, run in turn
# ROUNDS times (default 9) on one processor. Prints the median user CPU
# seconds of each and the median of the rounds' ratios, for every drawing
# and for each family (binary .vsd and the rest) alone.
#
# Usage: bench/beyond_text.sh [BUILD_DIR]     (ROUNDS, COPIES, TEXT: settings)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
rounds=${ROUNDS:-9}
copies=${COPIES:-20}
text=${TEXT:-zzqx}
corpus=$here/../shared/corpus/real

if [ ! -d "$corpus" ]; then
    echo "(../shared/corpus is absent: nothing to time)"
    exit 0
fi
source "$here/bench/build_targets.sh"
bench_build "$build" velmora-search
search=$build/bin/velmora-search

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-beyond-text.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/all" "$work/vsd" "$work/other"
for ((i = 0; i < copies; i++)); do
    for f in "$corpus"/*; do
        name=$i-$(basename "$f")
        case ${f,,} in
            *.vsd | *.vss | *.vst) family=vsd ;;
            *) family=other ;;
        esac
        for dir in all "$family"; do
            ln "$f" "$work/$dir/$name" 2>/dev/null || cp "$f" "$work/$dir/$name"
        done
    done
done

# One processor for both commands, where the machine lets us choose one;
# user CPU to the microsecond, from the finished child's accounting.
python3 - "$search" "$text" "$rounds" "$work" <<'PY'
import os, shutil, statistics, subprocess, sys

search, text, rounds, work = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
pin = []
if shutil.which("taskset") and subprocess.run(["taskset", "-c", "0", "true"]).returncode == 0:
    pin = ["taskset", "-c", "0"]

def user_seconds(folder, extra):
    child = subprocess.Popen(pin + [search, "-j1", "-t", text, "--all-shapes"] + extra + ["-o", "/dev/null", folder],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(child.pid, 0)
    return usage.ru_utime

print(f"{'drawings':8s} {'files':>6s} {'text only':>12s} {'beyond text':>14s} {'ratio':>7s}")
for name in ("all", "vsd", "other"):
    folder = os.path.join(work, name)
    pairs = [(user_seconds(folder, []), user_seconds(folder, ["--in", "text,name,data,user"])) for _ in range(rounds)]
    text_only = statistics.median(p[0] for p in pairs)
    beyond = statistics.median(p[1] for p in pairs)
    ratio = statistics.median(p[1] / p[0] for p in pairs if p[0] > 0)
    print(f"{name:8s} {len(os.listdir(folder)):6d} {text_only:10.3f} s {beyond:12.3f} s {ratio:6.2f}x")
print(f"(user CPU, median of {rounds} rounds run in turn{', on one processor' if pin else ''}; "
      f"-t {text}; --in text,name,data,user)")
PY
