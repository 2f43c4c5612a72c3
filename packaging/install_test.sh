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
check "desktop entry" 'grep -qx "Exec=velmora %F" "$desktop" && grep -qx "Icon=velmora" "$desktop" && grep -qx "Type=Application" "$desktop"'
# Folders are handed over on the command line or through "Open With", but
# never claimed: a desktop without a file manager, and every program that
# opens a folder with xdg-open, would start the window instead of showing it.
check "the desktop entry claims no folders" '! sed -n "s/^MimeType=//p" "$desktop" | tr ";" "\n" | grep -q "^inode/"'
check "icon" 'grep -q "<svg" "$prefix/share/icons/hicolor/scalable/apps/velmora.svg"'
check "manual page" 'grep -q "^\.TH VELMORA-SEARCH 1" "$prefix/share/man/man1/velmora-search.1"'
check "the window's manual page" 'grep -q "^\.TH VELMORA 1" "$prefix/share/man/man1/velmora.1" && grep -q "PATH" "$prefix/share/man/man1/velmora.1"'
recoll=$prefix/share/velmora/recoll
check "Recoll's filter" '[ -x "$recoll/rclvelmora" ] && [ -s "$recoll/mimemap" ] && [ -s "$recoll/mimeview" ] && [ -s "$recoll/recoll.conf" ]'
check "the mimeconf lines name the installed filter" 'grep -q "= exec $recoll/rclvelmora;mimetype=text/plain;charset=utf-8$" "$recoll/mimeconf" && ! grep -q @ "$recoll/mimeconf"'
check "the installed filter runs the installed velmora-search" '"$recoll/rclvelmora" "$program_dir/Samples/$(ls "$program_dir/Samples" | head -1)" | grep -q "^Page 1"'
check "bash completion" 'grep -q "^complete -F _velmora_search velmora-search$" "$prefix/share/bash-completion/completions/velmora-search"'
check "zsh completion" 'grep -qx "#compdef velmora-search" "$prefix/share/zsh/vendor-completions/_velmora-search"'
if command -v man > /dev/null; then
    for page in velmora velmora-search; do
        check "man renders $page.1 without warnings" \
            '[ -z "$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1" 2>&1 >/dev/null)" ]'
    done
fi
if command -v desktop-file-validate > /dev/null; then
    check "desktop-file-validate" '[ -z "$(desktop-file-validate "$desktop" 2>&1)" ]'
fi
# The MIME types of the entry are the ones shared-mime-info defines, or the
# one the install adds for the XML drawings, and they cover every drawing
# extension.
mime_db=/usr/share/mime/packages/freedesktop.org.xml
own_mime=$prefix/share/mime/packages/velmora.xml
check "the XML drawings' MIME type" 'grep -qF "<mime-type type=\"application/vnd.visio.xml\">" "$own_mime"'
if command -v update-mime-database > /dev/null; then
    check "update-mime-database takes the MIME type" \
        'update-mime-database "$prefix/share/mime" 2>&1 && [ -s "$prefix/share/mime/application/vnd.visio.xml.xml" ]'
fi
if [ -f "$mime_db" ]; then
    mime_types=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n' | grep .)
    for type in $mime_types; do
        check "$type is defined" 'grep -qF "<mime-type type=\"$type\">" "$mime_db" "$own_mime"'
    done
    for extension in vsd vss vst vsdx vsdm vssx vssm vstx vstm vdx vsx vtx; do
        type=$(awk -v glob="<glob pattern=\"*.$extension\"/>" '
            /<mime-type type=/ { split($0, part, "\""); current = part[2] }
            index($0, glob) { print current; exit }' "$mime_db" "$own_mime")
        check "*.$extension ($type) opens with the window" '[ -n "$type" ] && printf "%s\n" $mime_types | grep -qxF "$type"'
    done
fi
exit $fail
