#!/usr/bin/env bash
# Under a window manager, the message of a missing pack can be read whole,
# the deep folder it names included. The box does not wrap: it grows with
# its longest line up to a width of its own and cuts every line there. So
# the game hands it the text broken into short lines with all of the
# one-line text on stderr, and the box stays narrower than the same text on
# one line makes it.
source "$(dirname "$0")/lib.sh"
TULKA=$1
e2e_begin
# The game starts in a folder whose path is longer than any line of the box.
deep=$E2E_TMP/a-folder-with-a-long-name/another-folder-below-it/and-one-more-below-that
mkdir -p "$deep"
ln -s "$deep" "$E2E_TMP/run"
start_window_manager

# The box's window (an xmessage on the test's display) other than $1.
find_box() {
  local deadline=$((SECONDS + 10)) window
  while ((SECONDS < deadline)); do
    for window in $(xdotool search --onlyvisible --class xmessage 2>/dev/null || true); do
      [[ "$window" != "${1:-}" ]] && echo "$window" && return 0
    done
    sleep 0.05
  done
  fail "no message box appeared"
}

box_width() {
  local WIDTH=""
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$WIDTH"
}

start_game
box=$(find_box)
shown_by=$(pgrep -s "$GAME_PID" -x xmessage) || fail "the box is not the game's"
# The text is the box's last argument, with its line breaks.
mapfile -d '' -t args <"/proc/$shown_by/cmdline"
text=${args[-1]}
line=$(sed -n 's/^tulka: //p' "$E2E_TMP/stderr")
[[ -n "$line" ]] || fail "no message on stderr"

[[ "$line" == *"\"$(cd "$deep" && pwd -P)\""* ]] || fail "the message does not name the folder: '$line'"
[[ "$(tr -d ' \n' <<<"$text")" == "$(tr -d ' ' <<<"$line")" ]] ||
  fail "the box does not show all of the message: '$text' for '$line'"
longest=0
while IFS= read -r shown_line; do
  ((${#shown_line} <= MESSAGE_LINE_LIMIT)) || fail "a line of ${#shown_line} characters in the box: '$shown_line'"
  ((${#shown_line} > longest)) && longest=${#shown_line}
done <<<"$text"
screenshot_root=$E2E_TMP/message_box.png
import -window root "$screenshot_root"
width=$(box_width "$box")

# The same words on one line, in a box of the test's own.
xmessage -buttons OK:101 -default OK -center "$line" >/dev/null 2>&1 &
one_line_pid=$!
one_line_width=$(box_width "$(find_box "$box")")
kill "$one_line_pid"
wait "$one_line_pid" 2>/dev/null || true
echo "the box: $(sed "/^$/d" <<<"$text" | wc -l) lines of at most $longest characters, $width pixels wide;" \
  "the text on one line (${#line} characters): $one_line_width pixels"
((width < one_line_width)) || fail "the box is as wide as a box that cuts its line ($width pixels); see $screenshot_root"

dismiss_message "is missing"
wait_for_exit 10
[[ "$EXIT_STATUS" == 1 ]] || fail "exit status $EXIT_STATUS after the message, expected 1"
echo PASS
