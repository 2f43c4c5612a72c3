#!/usr/bin/env bash
# Runs each fuzz target for a set time, from seeds the project writes itself
# plus ../shared/corpus when it is there. Everything lives under the build
# folder: seeds, the corpus each target grows (kept between runs, so time
# adds up), findings and logs.
#
#   fuzz/run.sh [-j JOBS] BUILD_DIR SECONDS [TARGET...]
#
# TARGET is zip_package, xml_drawing, compound_file, vsd_stream or
# list_file (all when none is given). JOBS targets run side by side, one
# process each (1 when not given: one after the other); each still runs
# for SECONDS. Exits non-zero when a target found a crash, a hang, a leak
# or an out-of-memory; its input is in BUILD_DIR/fuzz-findings/TARGET/ and
# is printed with the sanitizer's report, so a log alone reproduces it.
set -uo pipefail

jobs=1
if [ "${1:-}" = -j ]; then
  jobs=$2
  shift 2
fi
if [ $# -lt 2 ] || ! [ "$jobs" -ge 1 ] 2>/dev/null; then
  echo "usage: fuzz/run.sh [-j JOBS] BUILD_DIR SECONDS [TARGET...]" >&2
  exit 2
fi
build=$(cd "$1" && pwd) || exit 2
seconds=$2
shift 2
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(zip_package xml_drawing compound_file vsd_stream list_file)

here=$(cd "$(dirname "$0")" && pwd)
corpus="$here/../../shared/corpus"
seeds="$build/fuzz-seeds"
logs="$build/fuzz-logs"
mkdir -p "$seeds" "$logs"

for target in "${targets[@]}"; do
  if [ ! -x "$build/bin/${target}_fuzzer" ]; then
    echo "no fuzz target $target" >&2
    exit 2
  fi
done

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

# The inputs a failed run left: the sanitizer's (or the broken promise's)
# report from the log, then each input's path and its bytes in base64.
reportFinding() {
  local log=$1 stamp=$2 findings=$3 input excerpt
  excerpt=$(sed -n '/^==[0-9]*== \?ERROR\|runtime error\|broken promise\|^ALARM/,$p' "$log" | grep -v '^stat::')
  [ -n "$excerpt" ] || excerpt=$(tail -30 "$log")
  echo "$excerpt" | head -80
  while IFS= read -r -d '' input; do
    echo "   input: $input ($(stat -c %s "$input") bytes)"
    if [ "$(stat -c %s "$input")" -le 65536 ]; then
      echo "   base64 (decode with base64 -d):"
      base64 -w 76 "$input" | sed 's/^/     /'
    fi
  done < <(find "$findings" -type f -newer "$stamp" -print0 | sort -z)
}

# One target for the set time; everything it prints goes to REPORT, printed
# whole when it ends, so runs side by side do not mix their lines.
runTarget() {
  local target=$1 report=$2
  local grown="$build/fuzz-corpus/$target" findings="$build/fuzz-findings/$target"
  mkdir -p "$grown" "$findings"
  local log stamp start status spent execs
  log="$logs/$target-$(date -u +%Y%m%dT%H%M%S).log"
  stamp="$log.start"
  : >"$stamp"
  {
    echo "== $target for ${seconds}s (log: $log)"
    start=$(date +%s)
    # The memory cap holds the engine's own caps (128 MB per inflated part)
    # with room to spare; ten seconds per input is far beyond what any
    # drawing of at most 1 MB costs, so a timeout is a hang.
    ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$build/bin/${target}_fuzzer" "$grown" "$seeds/$(seedFolder "$target")" \
        -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10 \
        -max_len=1048576 -print_final_stats=1 \
        -artifact_prefix="$findings/" >"$log" 2>&1
    status=$?
    spent=$(( $(date +%s) - start ))
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    printf '%s\t%s\t%s\t%s\t%s\n' "$(date -u +%FT%TZ)" "$target" "$spent" "${execs:-?}" "$status" >>"$logs/summary.tsv"
    echo "   ${spent}s, ${execs:-?} executions, exit $status"
    if [ $status -ne 0 ]; then
      echo "   FINDING in $target:"
      reportFinding "$log" "$stamp" "$findings"
    fi
  } >"$report" 2>&1
  rm -f "$stamp"
  return $status
}

reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
declare -A running=()  # pid -> target
failed=()
finish() {
  local pid status
  wait -n -p pid "${!running[@]}"
  status=$?
  cat "$reports/${running[$pid]}"
  [ $status -ne 0 ] && failed+=("${running[$pid]}")
  unset "running[$pid]"
}
for target in "${targets[@]}"; do
  [ ${#running[@]} -ge "$jobs" ] && finish
  runTarget "$target" "$reports/$target" &
  running[$!]=$target
done
while [ ${#running[@]} -gt 0 ]; do
  finish
done

total=$(awk -F'\t' '{t[$2]+=$3; e[$2]+=$4} END {for (k in t) printf "   %s: %ds, %d executions in all\n", k, t[k], e[k]}' "$logs/summary.tsv")
echo "== time run per target so far (from $logs/summary.tsv):"
echo "$total"
if [ ${#failed[@]} -ne 0 ]; then
  echo "FUZZ FINDINGS in: ${failed[*]} (inputs in $build/fuzz-findings/, reports above)" >&2
  exit 1
fi
