#!/usr/bin/env bash
# Runs each fuzz target for a set time, one after the other, from seeds the
# project writes itself plus ../shared/corpus when it is there. Everything
# lives under the build folder: seeds, the corpus each target grows (kept
# between runs, so time adds up), findings and logs.
#
#   fuzz/run.sh BUILD_DIR SECONDS [TARGET...]
#
# TARGET is zip_package, xml_drawing, compound_file, vsd_stream or
# list_file (all when none is given). Exits non-zero when a target found a
# crash, a hang, a leak or an out-of-memory; its input is in
# BUILD_DIR/fuzz-findings/TARGET/.
set -uo pipefail

build=$(cd "$1" && pwd)
seconds=$2
shift 2
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(zip_package xml_drawing compound_file vsd_stream list_file)

here=$(cd "$(dirname "$0")" && pwd)
corpus="$here/../../shared/corpus"
seeds="$build/fuzz-seeds"
logs="$build/fuzz-logs"
mkdir -p "$seeds" "$logs"

if [ -d "$corpus" ]; then
  "$build/bin/velmora_fuzz_seeds" "$seeds" "$corpus" || exit 1
else
  "$build/bin/velmora_fuzz_seeds" "$seeds" || exit 1
fi

seedFolder() {
  case $1 in
    zip_package) echo zip ;;
    xml_drawing) echo xml ;;
    compound_file) echo cfb ;;
    vsd_stream) echo vsd ;;
    list_file) echo listfile ;;
  esac
}

failed=()
for target in "${targets[@]}"; do
  binary="$build/bin/${target}_fuzzer"
  if [ ! -x "$binary" ]; then
    echo "no fuzz target $target" >&2
    exit 2
  fi
  grown="$build/fuzz-corpus/$target"
  findings="$build/fuzz-findings/$target"
  mkdir -p "$grown" "$findings"
  log="$logs/$target-$(date -u +%Y%m%dT%H%M%S).log"
  echo "== $target for ${seconds}s (log: $log)"
  start=$(date +%s)
  # The memory cap holds the engine's own caps (128 MB per inflated part)
  # with room to spare; a second per input is far beyond what any drawing
  # of at most 1 MB costs, so a timeout is a hang.
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$binary" "$grown" "$seeds/$(seedFolder "$target")" \
      -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10 \
      -max_len=1048576 -print_final_stats=1 \
      -artifact_prefix="$findings/" >"$log" 2>&1
  status=$?
  spent=$(( $(date +%s) - start ))
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  printf '%s\t%s\t%s\t%s\t%s\n' "$(date -u +%FT%TZ)" "$target" "$spent" "${execs:-?}" "$status" >>"$logs/summary.tsv"
  echo "   ${spent}s, ${execs:-?} executions, exit $status"
  if [ $status -ne 0 ]; then
    failed+=("$target")
    grep -E '^==[0-9]+==ERROR|^SUMMARY|runtime error|broken promise|ALARM|out-of-memory' "$log" | head -5
  fi
done

total=$(awk -F'\t' '{t[$2]+=$3; e[$2]+=$4} END {for (k in t) printf "   %s: %ds, %d executions in all\n", k, t[k], e[k]}' "$logs/summary.tsv")
echo "== time run per target so far (from $logs/summary.tsv):"
echo "$total"
if [ ${#failed[@]} -ne 0 ]; then
  echo "findings in: ${failed[*]} (inputs in $build/fuzz-findings/)" >&2
  exit 1
fi
