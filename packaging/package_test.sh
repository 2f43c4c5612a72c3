#!/usr/bin/env bash
# Builds the Debian package from a build folder with CPack, checks its control
# fields and contents, unpacks it into a temporary root with `dpkg -x` and
# searches drawings with the unpacked velmora-search. Lintian, when present,
# must report no error. Skipped (77) without dpkg-deb or dpkg-shlibdeps.
#
#   package_test.sh BUILD_DIR CPACK VERSION WRITE_DRAWINGS
#
# WRITE_DRAWINGS FOLDER writes alpha.vsdx and beta.vsd, whose rows for
# "valve" are known.
set -euo pipefail
build=$1 cpack=$2 version=$3 write_drawings=$4

for tool in dpkg-deb dpkg-shlibdeps; do
    if ! command -v "$tool" > /dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack could not build the package"
    exit 1
fi

fail=0
check() {
    if ! eval "$2"; then
        echo "FAIL: $1"
        fail=1
    fi
}

arch=$(dpkg --print-architecture)
deb=$work/out/velmora_${version}_${arch}.deb
if [ ! -f "$deb" ]; then
    echo "FAIL: no $(basename "$deb") among: $(ls "$work/out")"
    exit 1
fi

# --- control fields
field() { dpkg-deb -f "$deb" "$1"; }
check "Package" '[ "$(field Package)" = velmora ]'
check "Version is the project's" '[ "$(field Version)" = "$version" ]'
check "Architecture" '[ "$(field Architecture)" = "$arch" ]'
check "Maintainer is a name and an address" '[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]]'
check "Section" '[ "$(field Section)" = utils ]'
check "Priority" '[ "$(field Priority)" = optional ]'
check "Homepage" '[[ "$(field Homepage)" == https://* ]]'
check "Description: a synopsis and a long text" '[ "$(field Description | head -1)" != "" ] && [ "$(field Description | wc -l)" -gt 3 ]'
depends=$(field Depends)
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libxlsxwriter4 zlib1g libdeflate0; do
    check "Depends names $lib with a version, as dpkg-shlibdeps finds it" \
        '[[ ", $depends," == *", $lib (>= "* ]]'
done
check "Depends names the Qt platform plugins the window loads" '[[ ", $depends," == *", qt6-qpa-plugins,"* ]]'

# --- contents: what `cmake --install` lays out under /usr, plus what Debian
# asks of every package, and nothing else
DESTDIR=$work/installed cmake --install "$build" --prefix /usr > /dev/null
root=$work/root
dpkg -x "$deb" "$root"
listing() { (cd "$1" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort); }
listing "$work/installed" |
    sed -E 's|^(usr/share/man/.*)$|\1.gz|' |
    { cat; printf '%s\n' usr/share/doc/velmora/copyright usr/share/doc/velmora/changelog.gz; } |
    LC_ALL=C sort > "$work/expected-files"
listing "$root" > "$work/packed-files"
if ! diff -u "$work/expected-files" "$work/packed-files"; then
    echo "FAIL: the package does not hold exactly the installed files (- installed, + packed)"
    fail=1
fi
check "every file is owned by root" '[ "$(dpkg-deb -c "$deb" | awk "{print \$2}" | sort -u)" = root/root ]'
check "no file is writable by group or others" '[ -z "$(find "$root" -perm /022 ! -type l)" ]'
check "bin/velmora leads to the packed window" \
    '[ "$(readlink -f "$root/usr/bin/velmora")" = "$(readlink -f "$root/usr/libexec/velmora/velmora")" ] && [ -x "$root/usr/libexec/velmora/velmora" ]'
check "the AppStream metadata" '[ -s "$root/usr/share/metainfo/com.mirrowen.Velmora.metainfo.xml" ]'
check "copyright" 'grep -q "^Copyright: " "$root/usr/share/doc/velmora/copyright"'
check "the changelog's newest entry is this version" \
    '[ "$(gzip -dc "$root/usr/share/doc/velmora/changelog.gz" | head -1 | sed -E "s/^velmora \(([^)]*)\).*/\1/")" = "$version" ]'
while IFS= read -r -d '' page; do
    check "manual page $(basename "$page") is gzip-compressed" '[[ "$page" == *.gz ]] && gzip -t "$page"'
done < <(find "$root/usr/share/man" -type f -print0)

# --- programs: stripped, no run path into the build tree
while IFS= read -r -d '' file; do
    if [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ]; then
        name=${file#"$root"/}
        check "$name is stripped" '! readelf -S "$file" | grep -q -e "\.debug_info" -e "\.symtab"'
        check "$name has no RPATH or RUNPATH" '! readelf -d "$file" | grep -q -e RPATH -e RUNPATH'
    fi
done < <(find "$root" -type f -print0)

# --- the unpacked velmora-search reads drawings
mkdir "$work/drawings"
"$write_drawings" "$work/drawings"
d=$work/drawings
printf 'File\tPage\tText\t\r\n%s\tIntake\tPump 7 valve\t\r\n%s\tOutlet\tvalve V2\t\r\n%s\tMain\tK\xc3\xbchler valve\t\r\n' \
    "$d/alpha.vsdx" "$d/alpha.vsdx" "$d/beta.vsd" > "$work/expected.txt"
status=0
"$root/usr/bin/velmora-search" -t valve "$d" > "$work/found.txt" || status=$?
check "the unpacked velmora-search finds the rows (status $status)" \
    '[ $status = 0 ] && cmp -s "$work/expected.txt" "$work/found.txt"'

# --- lintian: no error (warnings are printed, not failed on)
if command -v lintian > /dev/null; then
    allow_root=()
    [ "$(id -u)" = 0 ] && allow_root=(--allow-root)
    if ! lintian "${allow_root[@]}" --fail-on error "$deb"; then
        echo "FAIL: lintian reports an error"
        fail=1
    fi
else
    echo "lintian is not installed: its check is skipped"
fi
exit $fail
