#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks the layout a Linux
# desktop expects: both programs on the path, the window beside the files it
# reads from its own folder, the desktop entry, the icon and the manual page.
#
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/velmora-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" > /dev/null

fail=0
check() {
    if ! eval "$2"; then
        echo "FAIL: $1"
        fail=1
    fi
}
program_dir=$(dirname "$(readlink -f "$prefix/bin/velmora")")
check "bin/velmora-search runs" '"$prefix/bin/velmora-search" --version | grep -q "^velmora-search "'
check "bin/velmora leads to the installed window" '[ -x "$prefix/bin/velmora" ] && [ "$program_dir" != "$(readlink -f "$prefix/bin")" ]'
check "the hand cursor sits beside the window" '[ -s "$program_dir/HAND-M.CUR" ]'
check "the drag pointer sits beside the window" '[ -s "$program_dir/drag.ico" ]'
check "the samples sit beside the window" '[ -n "$(ls "$program_dir/Samples")" ]'
check "the samples are drawings velmora-search reads" '"$prefix/bin/velmora-search" -t e "$program_dir/Samples" > /dev/null'
check "nothing but programs in bin" '[ "$(ls "$prefix/bin" | sort | tr "\n" " ")" = "velmora velmora-search " ]'
desktop=$prefix/share/applications/velmora.desktop
check "desktop entry" 'grep -qx "Exec=velmora" "$desktop" && grep -qx "Icon=velmora" "$desktop" && grep -qx "Type=Application" "$desktop"'
check "icon" 'grep -q "<svg" "$prefix/share/icons/hicolor/scalable/apps/velmora.svg"'
check "manual page" 'grep -q "^\.TH VELMORA-SEARCH 1" "$prefix/share/man/man1/velmora-search.1"'
if command -v desktop-file-validate > /dev/null; then
    check "desktop-file-validate" 'desktop-file-validate "$desktop"'
fi
exit $fail
