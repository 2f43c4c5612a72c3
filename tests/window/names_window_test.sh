#!/usr/bin/env bash
# The real program in a real X window, given drawings by every route that
# takes names whose bytes are no valid UTF-8, and drops as file managers and
# browsers make them:
#   - the command line names arg\xff.vsd;
#   - a real XDND drop (from drag_source, a second program) of a
#     text/uri-list with a comment line, a file through "localhost", a web
#     address, a file through this machine's name whose name holds the byte
#     \xff (escaped as %FF), another machine's file, and a folder holding
#     sub\xfe/, which the walk leaves out and one box names;
#   - "Add All Visio File(s) In Folder" over a folder holding odd\xfe.vsd and
#     dir\xfe/, which one box names.
# A search for "valve", saved through "Save Results As Text File", must name
# exactly the local drawings, in that order, the odd bytes written as \ooo:
# a left-out URI added would stop the search with a box, a drawing missing
# would lack its rows.
#
#   names_window_test.sh VELMORA WRITE_WINDOW_DRAWINGS DRAG_SOURCE
#
# Needs Xvfb and xdotool; without them it exits 77 (skipped). With
# VELMORA_WINDOW_DEBUG=1 it keeps its folder and screenshots.
set -u

velmora=$(realpath "$1")
write_drawings=$(realpath "$2")
drag_source=$(realpath "$3")
# shellcheck source=window_lib.sh
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/window_lib.sh"

mkdir -p "$work/drawings" "$work/out" "$work/home" "$work/config" "$work/runtime" "$work/dropped" "$work/scan"
chmod 700 "$work/runtime"
"$write_drawings" "$work/drawings" || fail "the drawings could not be written"
d=$work/drawings
cp "$d/beta.vsd" "$d/arg"$'\xff'".vsd"
cp "$d/alpha.vsdx" "$d/bad"$'\xff'".vsdx"
cp "$d/beta.vsd" "$work/dropped/beta.vsd"
mkdir "$work/dropped/sub"$'\xfe'
cp "$d/alpha.vsdx" "$work/dropped/sub"$'\xfe'"/left-out.vsdx"
cp "$d/beta.vsd" "$work/scan/odd"$'\xfe'".vsd"
mkdir "$work/scan/dir"$'\xfe'
cp "$d/beta.vsd" "$work/scan/dir"$'\xfe'"/left-out.vsd"

# The rows of a search for "valve" in alpha.vsdx and in beta.vsd, under the
# names given (as the results file writes them).
alpha_rows() { printf '%s\tIntake\tPump 7 valve\t\r\n%s\tOutlet\tvalve V2\t\r\n' "$1" "$1"; }
beta_rows() { printf '%s\tMain\tK\xfchler valve\t\r\n' "$1"; }
{
  printf 'File\tPage\tText\t\r\n'
  beta_rows "$d/arg\\377.vsd"
  alpha_rows "$d/alpha.vsdx"
  alpha_rows "$d/bad\\377.vsdx"
  beta_rows "$work/dropped/beta.vsd"
  beta_rows "$work/scan/odd\\376.vsd"
} >"$work/expected.txt"

host=$(uname -n)
printf '# dragged from a file manager\r\nfile://localhost%s\r\nhttps://example.com/plans/alpha.vsdx\r\nfile://%s%s\r\nfile://elsewhere.example%s\r\nfile://%s\r\n' \
  "$d/alpha.vsdx" "$host" "$d/bad%FF.vsdx" "$d/beta.vsd" "$work/dropped" >"$work/drop.uri"

start_x_server

cd "$d" || fail "no drawings folder"
env -u QT_QPA_PLATFORMTHEME -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u SESSION_MANAGER \
  HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
  QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=0 \
  "$velmora" "arg"$'\xff'".vsd" >"$work/velmora.log" 2>&1 &
app_pid=$!

wait_for 30 "the main window" find_window Velmora
main=$found
[ "$debug" = 1 ] && { sleep 1.5; screenshot started; }

# Answers the one box a route shows about a left-out folder.
answer_box() {
  wait_for 30 "the box about $1" find_window Velmora "$main"
  local box=$found
  [ "$debug" = 1 ] && { sleep 1.5; screenshot "box-$1"; }
  focus "$box"
  press Return
  wait_for 30 "the box about $1 to close" window_gone Velmora "$box"
}

# --- the drop: the source's window beside the main window; a button held
# on it starts the drag, the pointer moves onto the file list and lets go.

eval "$(xdotool getwindowgeometry --shell "$main" | sed 's/^/main_/')"
list_x=$((main_X + 268)) list_y=$((main_Y + 94))  # the middle of ListView1
QT_QPA_PLATFORM=xcb "$drag_source" "$work/drop.uri" 850 600 >"$work/drag.log" 2>&1 &
source_pid=$!
wait_for 30 "the drag source" find_window "Drag source"
source_window=$found
eval "$(xdotool getwindowgeometry --shell "$source_window" | sed 's/^/source_/')"
xdotool mousemove $((source_X + 60)) $((source_Y + 40)) mousedown 1
sleep 0.5
for step in 1 2 3 4 5 6 7 8; do
  xdotool mousemove $((source_X + 60 + (list_x - source_X - 60) * step / 8)) \
    $((source_Y + 40 + (list_y - source_Y - 40) * step / 8))
  sleep 0.1
done
sleep 0.5
[ "$debug" = 1 ] && screenshot dragging
xdotool mouseup 1
drag_ended() { grep -q '^dropped: ' "$work/drag.log"; }
wait_for 30 "the drag to end" drag_ended
grep -qx 'dropped: copy' "$work/drag.log" || fail "the file list refused the drag: $(cat "$work/drag.log")"
answer_box dropped-folder
kill "$source_pid"
wait "$source_pid" 2>/dev/null

# --- "Add All Visio File(s) In Folder" over the scan folder

focus "$main"
click "$main" 400 166
wait_for 30 "the extension prompt" find_window Velmora "$main"
prompt=$found
focus "$prompt"
press Return  # "vsd", the default
wait_for 30 "the folder browser" find_window "Please select folder:"
browser=$found
focus "$browser"
press ctrl+a
type_text "$work/scan"
press Return
wait_for 30 "the folder browser to close" window_gone "Please select folder:" "$browser"
answer_box scan-folder
[ "$debug" = 1 ] && { sleep 1; screenshot file-list; }

search_for "$main" valve
[ "$debug" = 1 ] && screenshot results
save_expected_results "$main" "the results do not name exactly the drawings the routes gave"
echo "passed: the command line, a real drop and the folder scan took names that are no valid UTF-8"
