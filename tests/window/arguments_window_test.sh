#!/usr/bin/env bash
# The real program started as a desktop's "Open With" starts it: with two
# drawings (one by a relative path), a folder and a path that does not exist
# on its command line. Its file list must then hold the two drawings and
# the folder's tree as a drop adds it (hidden and "~" files left out) and
# nothing for the missing path: a search for "valve" from the window, saved
# through "Save Results As Text File", must name exactly those drawings, in
# that order. An entry too many (the missing path, a left-out file) would
# stop the search with a box, one too few would lack its rows.
#
#   arguments_window_test.sh VELMORA WRITE_WINDOW_DRAWINGS
#
# Needs Xvfb and xdotool; without them it exits 77 (skipped).
set -u

velmora=$(realpath "$1")
write_drawings=$(realpath "$2")
# shellcheck source=window_lib.sh
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/window_lib.sh"

mkdir -p "$work/drawings" "$work/out" "$work/home" "$work/config" "$work/runtime" "$work/folder/sub"
chmod 700 "$work/runtime"
"$write_drawings" "$work/drawings" || fail "the drawings could not be written"
d=$work/drawings
f=$work/folder
cp "$d/alpha.vsdx" "$f/alpha.vsdx"
cp "$d/beta.vsd" "$f/sub/beta.vsd"
echo "not a drawing" >"$f/.hidden.vsd"
echo "not a drawing" >"$f/~lock.vsd"

# The rows of a search for "valve" in alpha.vsdx and in beta.vsd.
rows() {
  printf '%s\tIntake\tPump 7 valve\t\r\n%s\tOutlet\tvalve V2\t\r\n' "$1" "$1"
  printf '%s\tMain\tK\xfchler valve\t\r\n' "$2"
}
{
  printf 'File\tPage\tText\t\r\n'
  rows "$d/alpha.vsdx" "$d/beta.vsd"
  rows "$f/alpha.vsdx" "$f/sub/beta.vsd"
} >"$work/expected.txt"

start_x_server

cd "$d" || fail "no drawings folder"
env -u QT_QPA_PLATFORMTHEME -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u SESSION_MANAGER \
  HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
  QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=0 \
  "$velmora" alpha.vsdx "$d/beta.vsd" "$f" "$work/missing.vsd" >"$work/velmora.log" 2>&1 &
app_pid=$!

wait_for 30 "the main window" find_window Velmora
main=$found
[ "$debug" = 1 ] && { sleep 1.5; screenshot started; }
search_for "$main" valve

save_expected_results "$main" "the results do not name the drawings the command line gave"
echo "passed: the file list held the command line's drawings and the folder's tree"
