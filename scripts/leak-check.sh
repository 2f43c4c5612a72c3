#!/usr/bin/env bash
# Runs a sanitizer build of velmora-search (AddressSanitizer with
# LeakSanitizer, UndefinedBehaviorSanitizer) over every drawing in
# ../shared/corpus, real and broken, with --all-shapes, and fails when a
# sanitizer reports anything: a leak, a bad access or undefined behaviour.
#
#   scripts/leak-check.sh BUILD_DIR    (a sanitized build: make leak-check uses build-asan)
set -uo pipefail

build=$1
here=$(cd "$(dirname "$0")" && pwd)
corpus="$here/../../shared/corpus"
if [ ! -d "$corpus" ]; then
  echo "no corpus at $corpus: nothing to check"
  exit 0
fi
mapfile -d '' files < <(find "$corpus/real" "$corpus/broken" -type f -print0 | sort -z)
rows=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$rows" "$errors"' EXIT
# A sanitizer's report ends the run with status 99; 0, 1 and 2 are the
# program's own (rows, no rows, some drawing unreadable).
ASAN_OPTIONS=detect_leaks=1:exitcode=99 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/bin/velmora-search" --all-shapes -t e -- "${files[@]}" >"$rows" 2>"$errors"
status=$?
reports=$(grep -c -E 'Sanitizer|runtime error' "$errors")
echo "${#files[@]} files, $(( $(wc -l <"$rows") - 1 )) rows, $(grep -c -v -E 'Sanitizer|runtime error|^ *#|^$|^=+$' "$errors") unreadable, exit $status, $reports sanitizer reports"
if [ "$status" -gt 2 ] || [ "$reports" -ne 0 ]; then
  cat "$errors" >&2
  exit 1
fi
