#!/usr/bin/env bash
# Recoll indexes drawings through rclvelmora with the configuration lines
# this folder ships: a temporary configuration folder gets them, recollindex
# indexes a folder of drawings written by the project's own writers, and
# recollq finds a word that stands only in one shape's data, in a .vsdx and
# in a .vdx, and a word of a .vsd's text, each in its own drawing alone.
# Skipped (77) when recollindex or recollq is missing.
#
#   recoll_test.sh BIN_DIR WRITE_INDEXED_DRAWINGS
#
# BIN_DIR holds the velmora-search the filter runs.
set -euo pipefail
if ! command -v recollindex > /dev/null || ! command -v recollq > /dev/null; then
    echo "recollindex or recollq is missing (Debian package recollcmd): skipped"
    exit 77
fi
bin_dir=$(realpath "$1")
writer=$(realpath "$2")
here=$(dirname "$(realpath "$0")")

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-recoll.XXXXXX")
trap 'rm -rf "$work"' EXIT
conf=$work/conf
mkdir -p "$conf" "$work/drawings" "$work/home"
"$writer" "$work/drawings"

# The user's lines as the README gives them, the filter where it lies here.
cp "$here/mimemap" "$here/mimeview" "$conf/"
sed "s|@VELMORA_RECOLL_FILTER@|$here/rclvelmora|" "$here/mimeconf.in" > "$conf/mimeconf"
{
    cat "$here/recoll.conf"
    echo "topdirs = $work/drawings"
    echo "noaspell = 1"
} > "$conf/recoll.conf"

# The filter finds velmora-search on PATH: outside an installation there is
# no bin folder beside it. Nothing of the user's own configuration counts.
export PATH="$bin_dir:$PATH" HOME="$work/home" RECOLL_CONFDIR="$conf"
if ! recollindex -c "$conf" -z > "$work/index.log" 2>&1; then
    echo "FAIL: recollindex"
    cat "$work/index.log"
    exit 1
fi

fail=0
# found WORD FILE: the query finds FILE and nothing else.
found() {
    local urls
    urls=$(recollq -c "$conf" -b "$1" 2> /dev/null | grep '^file://' || true)
    if [ "$urls" != "file://$work/drawings/$2" ]; then
        printf 'FAIL: %s should find %s alone\n  found: %s\n' "$1" "$2" "${urls:-nothing}"
        fail=1
    fi
}
found quillbrook plant.vsdx
found marrowfen plant.vdx
found thistledown boiler.vsd
count=$(recollq -c "$conf" -b pump 2> /dev/null | grep -c '^file://' || true)
if [ "$count" != 3 ]; then
    echo "FAIL: pump should find all three drawings, found $count"
    fail=1
fi
if [ "$fail" != 0 ]; then
    echo "--- recollindex said:"
    cat "$work/index.log"
fi
exit "$fail"
