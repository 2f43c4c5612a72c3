#!/usr/bin/env bash
# Checks the AppStream metadata: appstreamcli finds no error, warning or
# information (pedantic hints are printed only), and the metadata agrees with
# the desktop entry and the programs the install lays out. Skipped (77)
# without appstreamcli.
#
#   metainfo_test.sh METAINFO DESKTOP_ENTRY
set -euo pipefail
metainfo=$1 desktop=$2

if ! command -v appstreamcli > /dev/null; then
    echo "SKIP: appstreamcli is not installed"
    exit 77
fi

fail=0
if ! appstreamcli validate --no-net --strict --pedantic "$metainfo"; then
    echo "FAIL: appstreamcli validate"
    fail=1
fi

# The text of every element NAME, one a line.
elements() { grep -o "<$1>[^<]*</$1>" "$metainfo" | sed -E "s|</?$1>||g" | LC_ALL=C sort; }

check() {
    if ! eval "$2"; then
        echo "FAIL: $1"
        fail=1
    fi
}
file=$(basename "$metainfo")
check "the file is named after the component id" '[ "$file" = "$(elements id).metainfo.xml" ]'
check "the launchable is the desktop entry" \
    '[ "$(grep -o "<launchable type=\"desktop-id\">[^<]*</launchable>" "$metainfo" | sed -E "s|<[^>]*>||g")" = "$(basename "$desktop")" ]'
check "both programs are provided" '[ "$(elements binary | tr "\n" " ")" = "velmora velmora-search " ]'
check "a screenshot image" '[ -n "$(elements image)" ]'
check "summary" '[ -n "$(elements summary)" ]'

media=$(elements mediatype)
for type in $(grep '^MimeType=' "$desktop" | cut -d= -f2- | tr ';' ' '); do
    check "the desktop entry's $type is provided" 'grep -qxF "$type" <<< "$media"'
done
# Each type is one shared-mime-info knows, or the one the package defines
# itself for the XML drawings.
freedesktop=/usr/share/mime/packages/freedesktop.org.xml
own=$(dirname "$desktop")/velmora-mime.xml
if [ -r "$freedesktop" ]; then
    for type in $media; do
        check "$type is a type shared-mime-info or the package defines" \
            'grep -qF "<mime-type type=\"$type\">" "$freedesktop" "$own"'
    done
fi
exit $fail
