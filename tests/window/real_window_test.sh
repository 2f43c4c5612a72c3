#!/usr/bin/env bash
# The real program in a real X window, driven from outside as a user would:
# it starts over a damaged settings file, which one box names (centred on
# the window) before the file is kept aside; two drawings are added through
# "Add Visio File(s)" and Qt's own file dialog, a text is typed into Text1,
# the search runs until "Done.", and the results are saved through "Save
# Results As Text File": the file must hold exactly the expected bytes, an
# Enter in the save dialog must not replace the drawing added last, and
# replacing an existing file must ask first, with No as the default answer.
# Before the files are added, the mouse rests over buttons and over the
# background with no mouse button held, and POINTER_PROBE asks the X server
# which pointer it shows: the hand over a button, the arrow elsewhere; at
# the end, the drag pointer while an entry of the file list is held down.
#
#   real_window_test.sh VELMORA WRITE_WINDOW_DRAWINGS [POINTER_PROBE]
#
# Needs Xvfb and xdotool; without them it exits 77, which CTest reads as
# skipped. Without a pointer probe ("none", or none given) the pointer check
# is left out and the test, having passed the rest, exits 77 as well. With VELMORA_WINDOW_DEBUG=1 it keeps its temporary folder and
# leaves screenshots of the screen there (.xwd, and .png when ImageMagick's
# convert is present).
set -u

velmora=$(realpath "$1")
write_drawings=$(realpath "$2")
probe=${3:-none}
# shellcheck source=window_lib.sh
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/window_lib.sh"

# --- the drawings and the expected file

mkdir -p "$work/drawings" "$work/out" "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
"$write_drawings" "$work/drawings" || fail "the drawings could not be written"

d=$work/drawings
printf 'File\tPage\tText\t\r\n%s\tIntake\tPump 7 valve\t\r\n%s\tOutlet\tvalve V2\t\r\n%s\tMain\tK\xfchler valve\t\r\n' \
  "$d/alpha.vsdx" "$d/alpha.vsdx" "$d/beta.vsd" >"$work/expected.txt"

start_x_server

# --- the program, with settings of its own: a damaged file, whose section
# header lost its closing bracket

store=$work/config/Mirrowen/Mirrowen.ini
mkdir -p "$work/config/Mirrowen"
printf '[Velmora\nText1=pump\n' >"$store"
cp "$store" "$work/damaged.ini"
cp "$d/alpha.vsdx" "$work/alpha.copy"
cp "$d/beta.vsd" "$work/beta.copy"

cd "$d" || fail "no drawings folder"
env -u QT_QPA_PLATFORMTHEME -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u SESSION_MANAGER \
  HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
  QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=0 \
  "$velmora" >"$work/velmora.log" 2>&1 &
app_pid=$!

# Start-up tells of the damaged file in one box, before the window shows.
wait_for 30 "the box about the damaged settings" find_window Velmora
box=$found
[ "$debug" = 1 ] && { sleep 1.5; screenshot damaged-settings; }  # once painted
eval "$(xdotool getwindowgeometry --shell "$box" | sed 's/^/box_/')"
focus "$box"
press Return
wait_for 30 "the settings box to close" window_gone Velmora "$box"

wait_for 30 "the main window" find_window Velmora "$box"
main=$found
focus "$main"
eval "$(xdotool getwindowgeometry --shell "$main" | sed 's/^/main_/')"
# Centred on the window (a pixel of rounding either way).
dx=$(( (box_X + box_WIDTH / 2) - (main_X + main_WIDTH / 2) ))
dy=$(( (box_Y + box_HEIGHT / 2) - (main_Y + main_HEIGHT / 2) ))
[ ${dx#-} -le 2 ] && [ ${dy#-} -le 2 ] ||
  fail "the start-up box (${box_WIDTH}x$box_HEIGHT at $box_X,$box_Y) is not centred on the window (${main_WIDTH}x$main_HEIGHT at $main_X,$main_Y)"
cmp -s "$store.damaged" "$work/damaged.ini" || fail "the damaged settings file was not kept aside whole"

# --- the hover pointer: the mouse comes to rest, no button held, and the X
# server is asked which pointer it shows. The hand cursor is the one the
# build draws: 32 by 32 pixels, pointing with the finger tip at 5,0.

hand="32x32 hot 5,0"
pointer=
# The pointer's size and hot spot ("WxH hot X,Y").
read_pointer() { pointer=$("$probe") && pointer=${pointer%% opaque*}; }
pointer_is() { read_pointer && [ "$pointer" = "$1" ]; }
pointer_is_not() { read_pointer && [ "$pointer" != "$1" ]; }
# Moves the mouse to a point of the window and waits for the pointer there:
# "hand" or "arrow".
rest_over() {
  local what=$1 x=$2 y=$3 want=$4 deadline=$((SECONDS + 10))
  xdotool mousemove --window "$main" "$x" "$y"
  while :; do
    if [ "$want" = hand ]; then pointer_is "$hand" && break
    else pointer_is "$arrow" && break
    fi
    if [ $SECONDS -ge $deadline ]; then
      echo "the pointer over $what:"
      "$probe" --art
      fail "over $what the X server shows $pointer, not the $want ($([ "$want" = hand ] && echo "$hand" || echo "$arrow"))"
    fi
    sleep 0.1
  done
  echo "pointer over $what: $want ($pointer)"
  if [ "$debug" = 1 ]; then
    "$probe" --art >"$work/pointer-$want-$x-$y.txt"
    screenshot "pointer-$want-$x-$y"
  fi
}

pointer_checked=0
if [ "$probe" != none ] && [ -x "$probe" ]; then
  "$probe" >/dev/null || fail "the pointer probe cannot ask the X server"
  xdotool mousemove --window "$main" 4 4
  wait_for 10 "a pointer other than the hand over the window background" pointer_is_not "$hand"
  arrow=$pointer
  rest_over "Add Visio File(s)" 136 166 hand
  rest_over "the window background" 4 290 arrow
  rest_over '"Start Searching" inside Frame1' "${start[@]}" hand
  rest_over "Frame1's own background" 11 340 arrow
  rest_over "Load Sample/Example Files" 400 200 hand
  rest_over "the results list" 268 464 arrow
  rest_over "Save Results As Text File" "${save_text[@]}" hand
  rest_over "the window background again" 4 4 arrow
  pointer_checked=1
else
  echo "skipped: the pointer check (no pointer probe; scripts/install-deps.sh installs libx11-dev and libxfixes-dev)"
fi

# --- "Add Visio File(s)": the dialog opens in the program's working folder,
# the drawings' folder; the names are typed into its file-name box, one
# drawing each time, so the dialog returns the drawing added last

add_drawing() {
  click "$main" "${add_files[@]}"
  wait_for 30 "the file dialog" find_window "Add File(s) - Hold Ctrl to select multiple files"
  dialog=$found
  focus "$dialog"
  press ctrl+a
  type_text "$1"
  press Return
  wait_for 30 "the file dialog to close" window_gone "Add File(s) - Hold Ctrl to select multiple files" "$dialog"
  focus "$main"
}
add_drawing "\"alpha.vsdx\""
add_drawing "\"beta.vsd\""

# --- the search text and the search

search_for "$main" valve
[ "$debug" = 1 ] && screenshot results

# --- "Save Results As Text File": the dialog opens with no name filled in,
# so an Enter at once replaces nothing (Qt's dialog stays open)

open_save_dialog "$main"
[ "$debug" = 1 ] && { sleep 1.5; screenshot save-dialog; }
press Return
sleep 1
find_window "Save List" || fail "an Enter in the empty save dialog closed it"
cmp -s "$d/beta.vsd" "$work/beta.copy" || fail "the drawing added last was overwritten"
save_as "$work/out/results.txt"

if ! cmp -s "$work/expected.txt" "$work/out/results.txt"; then
  echo "expected:"; od -c "$work/expected.txt"
  echo "written:"; od -c "$work/out/results.txt"
  fail "the results file differs from the expected bytes"
fi
saved_bytes=$(wc -c <"$work/out/results.txt")

# --- Replacing an existing file asks first, and No (the default) keeps it:
# once with the name the dialog offers (the results file just saved), once
# with a drawing's name typed in. No shows the dialog again; Escape ends.

printf 'earlier results\r\n' >"$work/out/results.txt"
replace_refused() {  # $1: the name to type, or empty to keep the one offered
  focus "$main"
  click "$main" "${save_text[@]}"
  wait_for 30 "the save dialog" find_window "Save List"
  dialog=$found
  focus "$dialog"
  if [ -n "$1" ]; then
    press ctrl+a
    type_text "$1"
  fi
  [ "$debug" = 1 ] && { sleep 1.5; screenshot "replace-${2}-dialog"; }
  press Return
  wait_for 30 "the question before replacing a file" find_window Velmora "$main"
  question=$found
  focus "$question"
  [ "$debug" = 1 ] && { sleep 1.5; screenshot "replace-${2}-question"; }
  press Return
  wait_for 30 "the question to close" window_gone Velmora "$question"
  wait_for 30 "the save dialog shown again" find_window "Save List" "$dialog"
  dialog=$found
  focus "$dialog"
  press Escape
  wait_for 30 "the save dialog to close" window_gone "Save List" "$dialog"
}
replace_refused "" results
[ "$(cat "$work/out/results.txt")" = $'earlier results\r' ] || fail "the results file was replaced without a Yes"
replace_refused "$d/alpha.vsdx" drawing
cmp -s "$d/alpha.vsdx" "$work/alpha.copy" || fail "a drawing was replaced without a Yes"

# The settings typed since start-up went into a fresh file.
grep -qx 'Text1=valve' "$store" || fail "the fresh settings file does not hold the search text"

# --- the drag pointer: pressing on an entry of the file list shows the
# pointer the build draws as drag.ico (32 by 32, pointing with its middle);
# letting go brings back the arrow.

if [ "$pointer_checked" = 1 ]; then
  focus "$main"
  first_entry=(100 75)  # the first entry of ListView1
  xdotool mousemove --window "$main" "${first_entry[@]}" mousedown 1
  wait_for 10 "the drag pointer over the pressed entry" pointer_is "32x32 hot 16,16"
  echo "pointer over the pressed entry: drag pointer ($pointer)"
  [ "$debug" = 1 ] && "$probe" --art >"$work/pointer-drag.txt"
  xdotool mouseup 1
  wait_for 10 "the arrow once the button is up" pointer_is "$arrow"
  echo "pointer once the button is up: arrow ($pointer)"
fi

# No message box may have come up besides the ones answered above.
if find_window Velmora "$main" || find_window "Application Error"; then
  fail "an unexpected message box is open"
fi
echo "passed: the results file held the expected $saved_bytes bytes; no file was replaced without a Yes"
if [ "$pointer_checked" != 1 ]; then
  exit $skipped
fi
echo "passed: the hand shows over the buttons, the arrow elsewhere"
