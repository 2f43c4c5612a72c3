# What the real-window tests share: a temporary folder, removed at the end
# (kept with VELMORA_WINDOW_DEBUG=1), waiting for windows by their titles,
# typing and clicking with xdotool, and an X server of their own.
#
#   source window_lib.sh; start_x_server
#
# Exits 77, which CTest reads as skipped, when Xvfb or xdotool is missing.

skipped=77
debug=${VELMORA_WINDOW_DEBUG:-0}

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit $skipped
  fi
done

work=$(mktemp -d /tmp/velmora-window.XXXXXX)
xvfb_pid=
app_pid=

cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if [ "$debug" = 1 ]; then
    echo "kept: $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

screenshot() {
  [ -n "${DISPLAY:-}" ] || return 0
  xwd -root -silent -display "$DISPLAY" >"$work/$1.xwd" 2>/dev/null || return 0
  if command -v convert >/dev/null 2>&1; then
    convert "$work/$1.xwd" "$work/$1.png" 2>/dev/null && rm -f "$work/$1.xwd"
  fi
  echo "screenshot: $work/$1.*"
}

fail() {
  echo "FAILED: $*"
  if [ "$debug" = 1 ] && command -v xwd >/dev/null 2>&1; then
    screenshot failure
  fi
  if [ -s "$work/velmora.log" ]; then
    echo "--- the program's output:"
    cat "$work/velmora.log"
  fi
  if [ -s "$work/xvfb.log" ]; then
    echo "--- the X server's output:"
    tail -n 20 "$work/xvfb.log"
  fi
  exit 1
}

# Polls `condition` (a command) every 0.1 s for up to `seconds`; fails with
# `what` when it never holds or the program has ended.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  while ! "$@"; do
    if [ -n "$app_pid" ] && ! kill -0 "$app_pid" 2>/dev/null; then
      fail "the program ended while waiting for $what"
    fi
    [ $SECONDS -lt $deadline ] || fail "timed out after ${seconds}s waiting for $what"
    sleep 0.1
  done
}

# A title as a regular expression that matches it exactly.
title_pattern() { printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\\.*^$()+?{}|]/\\&/g')"; }

# The id of a visible window whose title is exactly $1, other than $2.
found=
find_window() {
  local id
  found=
  for id in $(xdotool search --onlyvisible --name "$(title_pattern "$1")" 2>/dev/null); do
    if [ "$id" != "${2:-}" ]; then
      found=$id
      return 0
    fi
  done
  return 1
}
window_gone() { ! xdotool search --onlyvisible --name "$(title_pattern "$1")" 2>/dev/null | grep -qx "$2"; }
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# There is no window manager under a bare X server: the input focus is set
# on the window directly.
focus() {
  xdotool windowraise "$1" 2>/dev/null
  xdotool windowfocus "$1"
  wait_for 10 "the focus on window $1" has_focus "$1"
}

# Types text into the focused window.
type_text() { xdotool type --delay 15 -- "$1"; }
press() { xdotool key --delay 30 "$@"; }

# Clicks at a point given in the window's own pixels.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

# An X server on a free display, for what the script starts after it;
# -noreset, as otherwise it starts over (refusing connections a moment)
# whenever its last client leaves.
start_x_server() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  # The number comes with a line end once the server has its socket; it may
  # take a moment more before it answers.
  display_known() { [ "$(tail -c1 "$work/display" 2>/dev/null | od -An -c | tr -d ' ')" = '\n' ]; }
  wait_for 30 "the X server's display number" display_known
  export DISPLAY=:$(head -n1 "$work/display")
  server_answers() {
    kill -0 "$xvfb_pid" 2>/dev/null || fail "the X server ended"
    xdotool getdisplaygeometry >/dev/null 2>&1
  }
  wait_for 30 "the X server to answer" server_answers
}

# Pixel points inside the main window's fixed layout (twips / 15): the
# button's or box's middle.
add_files=(136 166)     # PushButton1 "Add Visio File(s)"
text1=(340 249)         # Text1, inside Frame1
start=(268 313)         # PushButton7 "Start Searching", inside Frame1
save_text=(136 580)     # PushButton4 "Save Results As Text File"

# Types $2 into Text1 of the main window $1, runs the search and answers its
# "Done." box; fails when an application error box comes up instead.
search_for() {
  local main=$1 text=$2
  focus "$main"
  click "$main" "${text1[@]}"
  press ctrl+a
  type_text "$text"
  click "$main" "${start[@]}"
  box_shown() { find_window Velmora "$main" || find_window "Application Error"; }
  wait_for 30 'the "Done." box' box_shown
  local done_box=$found
  [ "$(xdotool getwindowname "$done_box")" = Velmora ] || fail "an application error box came up during the search"
  [ "$debug" = 1 ] && screenshot done
  focus "$done_box"
  press Return
  wait_for 30 'the "Done." box to close' window_gone Velmora "$done_box"
}

# Opens "Save Results As Text File" from the main window $1; the dialog's id
# is left in $dialog.
open_save_dialog() {
  focus "$1"
  click "$1" "${save_text[@]}"
  wait_for 30 "the save dialog" find_window "Save List"
  dialog=$found
  focus "$dialog"
}

# Types the name $1 into the open save dialog and waits for the file.
save_as() {
  local file=$1
  press ctrl+a
  type_text "$file"
  press Return
  wait_for 30 "the save dialog to close" window_gone "Save List" "$dialog"
  saved() { [ -f "$file" ]; }
  wait_for 30 "the results file" saved
}

# Saves the results of the main window $1 as $work/out/results.txt and fails
# with the message $2 unless the file holds exactly $work/expected.txt; fails
# too when a message box is left open.
save_expected_results() {
  open_save_dialog "$1"
  save_as "$work/out/results.txt"
  if ! cmp -s "$work/expected.txt" "$work/out/results.txt"; then
    echo "expected:"; cat -A "$work/expected.txt"
    echo "written:"; cat -A "$work/out/results.txt"
    fail "$2"
  fi
  if find_window Velmora "$1" || find_window "Application Error"; then
    fail "an unexpected message box is open"
  fi
}
