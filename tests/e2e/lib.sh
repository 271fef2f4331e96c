# shellcheck shell=bash
# Shared helpers for the end-to-end tests: a private Xvfb display, the real
# game started in a scratch folder, input through xdotool, and the window
# read through the screen probe (tests/screen/). Source it; call `e2e_begin`
# first.
#
# SCREEN_PROBE names the probe program; ctest and the scripts that run the
# tests set it, and by hand the dev build's (build/) is taken.

# -E: the ERR trap below sees failures inside functions too.
set -Eeuo pipefail

E2E_TMP=""
XVFB_PID=""
GAME_PID=""
GAME_WINDOW=""

# A command that fails outside fail() ends the script through set -e: the
# ERR trap notes where, and the EXIT trap says so, so that no test ends
# without a word. E2E_FAIL_SAID is set once fail() has said why.
E2E_FAILED_AT=""
E2E_FAIL_SAID=""
E2E_SKIP=77
trap 'E2E_FAILED_AT="${BASH_SOURCE[0]##*/}:$LINENO: $BASH_COMMAND (status $?)"' ERR
# The functions a script adds here run on exit, after the game has been
# stopped and before the display and the scratch folder go:
# `E2E_AT_EXIT+=(stop_window_manager)`.
E2E_AT_EXIT=()
e2e_exit() {
  local status=$? hook
  # A skipped test (ctest's SKIP_RETURN_CODE) has said why itself.
  if ((status != 0 && status != E2E_SKIP)) && [[ -z "$E2E_FAIL_SAID" ]]; then
    echo "FAIL: exit status $status${E2E_FAILED_AT:+ at $E2E_FAILED_AT}" >&2
  fi
  stop_game
  for hook in "${E2E_AT_EXIT[@]}"; do
    "$hook" || true
  done
  e2e_cleanup
}
trap e2e_exit EXIT
# A test stopped by ctest's timeout or by ^C still cleans up.
trap 'exit 130' INT
trap 'exit 143' TERM

# The game leads its own process group, with any message box it opened.
stop_game() {
  if [[ -n "$GAME_PID" ]]; then
    kill -9 -- "-$GAME_PID" 2>/dev/null || true
    GAME_PID=""
  fi
}

# Ends the game and the display and removes the scratch folder; safe to
# call twice.
e2e_cleanup() {
  stop_game
  if [[ -n "$XVFB_PID" ]]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
  # A failure keeps the folder with its screenshot; E2E_KEEP=1 keeps it always.
  if [[ -n "$E2E_TMP" && ( -e "$E2E_TMP/keep" || -n "${E2E_KEEP:-}" ) ]]; then
    echo "kept: $E2E_TMP" >&2
  elif [[ -n "$E2E_TMP" ]]; then
    rm -rf "$E2E_TMP"
  fi
  E2E_TMP=""
}

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SCREEN_PROBE=${SCREEN_PROBE:-$E2E_DIR/../../build/tests/screen/screen_probe}
if [[ ! -x "$SCREEN_PROBE" ]]; then
  echo "FAIL: no screen probe at $SCREEN_PROBE: build the target screen_probe, or name it in SCREEN_PROBE" >&2
  E2E_FAIL_SAID=1
  exit 1
fi
# The game's own numbers and colours, from the probe, which is built from
# the game's headers: WINDOW_W, WINDOW_H, FIELD_SIZE, TICKS_PER_SECOND,
# MAX_TICKS_PER_PASS, FASTEST_MARCHER_CENTIPX_PER_TICK, MESSAGE_LINE_LIMIT;
# AGAIN_AT and QUIT_AT, the middles of the game-over buttons, as (x y);
# FLAT[name], the flat test pack's colours (flat_colours.txt), and INK[name]
# (shot, bar, full_bar, version), the colours the game draws in itself, each
# as "r,g,b".
# shellcheck disable=SC2034 # INK is read by the scripts that source this file
declare -gA FLAT INK
eval "$("$SCREEN_PROBE" facts)"
FLAT_FIELD=${FLAT[field]}
FLAT_GAME_OVER=${FLAT[game_over]}
# The points the tests click and read, in window pixels, as (x y):
# TITLE_AT, on the title and clear of its text, where a click leaves it and
# the pointer shows; FIELD_AT, left of where marchers walk, which shows the
# field in play; SCREEN_AT, which shows whichever whole-window picture is up
# (the title's, the field's or the game-over screen's).
TITLE_AT=(300 380)
FIELD_AT=(5 470)
SCREEN_AT=(5 300)

fail() {
  E2E_FAIL_SAID=1
  echo "FAIL: $*" >&2
  if [[ -n "$E2E_TMP" && -f "$E2E_TMP/stderr" ]]; then
    echo "--- game stderr:" >&2
    cat "$E2E_TMP/stderr" >&2
  fi
  if [[ -n "$E2E_TMP" && -s "$E2E_TMP/probe.said" ]]; then
    echo "--- the screen probe last said:" >&2
    cat "$E2E_TMP/probe.said" >&2
  fi
  [[ -z "${E2E_RUNNER:-}" || -z "${GAME_PID:-}" ]] || game_gone "$GAME_PID" || wine_backtrace
  if [[ -n "$E2E_TMP" && -n "${DISPLAY:-}" ]]; then
    if timeout 10 import -window root "$E2E_TMP/failure.png" 2>/dev/null; then
      echo "screenshot: $E2E_TMP/failure.png" >&2
    fi
    touch "$E2E_TMP/keep"
  fi
  # Within $(...) or a pipeline, exit ends only the subshell: the test
  # itself is told to end, having said why.
  ((BASH_SUBSHELL == 0)) || kill -USR1 "$$"
  exit 1
}
trap 'E2E_FAIL_SAID=1; exit 1' USR1

# Where a game under Wine that is still running waits: winedbg's backtrace
# of its threads, with a line of its own for a wait in Wine's DirectInput on
# Wine's own input thread (tests/windows/run.sh runs such a test again).
wine_backtrace() {
  local exe
  exe=$(basename "$TULKA")
  timeout 30 winedbg --command "bt all" 2>/dev/null |
    awk -v exe="$exe" '/^Backtracing for thread/ { show = index($0, exe) > 0 } show' >"$E2E_TMP/backtrace.txt" || true
  echo "--- the game's threads under Wine:" >&2
  head -n 60 "$E2E_TMP/backtrace.txt" >&2
  if grep -q check_dinput_hooks "$E2E_TMP/backtrace.txt"; then
    echo "wine: the game waits in Wine's DirectInput (check_dinput_hooks), on Wine's own input thread" >&2
  fi
}

# Runs COMMAND... every POLL_S seconds until it succeeds, and fails with
# status 1 once SECONDS have passed. While a game runs, its end fails the
# test at once, saying it ended while waiting for WHAT.
POLL_S=0.05
poll_until() {  # poll_until SECONDS WHAT COMMAND...
  local us what=$2
  LC_ALL=C printf -v us '%.0f' "${1}e6"
  local deadline=$((${EPOCHREALTIME//[!0-9]/} + us))
  shift 2
  until "$@"; do
    if [[ -n "$GAME_PID" ]] && game_gone "$GAME_PID"; then
      fail "the game ended while waiting for $what"
    fi
    ((${EPOCHREALTIME//[!0-9]/} < deadline)) || return 1
    sleep "$POLL_S"
  done
}
game_gone() {
  ! kill -0 "$1" 2>/dev/null
}

# Starts a 24-bit Xvfb on a display it picks itself, which it names once it
# is ready, and a scratch folder for the game. Without -noreset the server
# resets when its last client leaves, and drops a game that connects then:
# tests that start the game again and again would see it fail to start.
# E2E_SCREEN (WxHxDEPTH) asks for another screen.
e2e_begin() {
  E2E_TMP=$(mktemp -d /tmp/tulka-e2e.XXXXXX)
  trap e2e_exit EXIT
  start_xvfb
}

# Starts the Xvfb display of e2e_begin; a test that kills its display calls
# it again for a fresh one.
start_xvfb() {
  rm -f "$E2E_TMP/display"
  Xvfb -displayfd 5 -screen 0 "${E2E_SCREEN:-800x600x24}" -nolisten tcp -noreset 5>"$E2E_TMP/display" >"$E2E_TMP/xvfb.log" 2>&1 &
  XVFB_PID=$!
  poll_until 10 "a display" display_named || fail "no Xvfb display could be started: $(cat "$E2E_TMP/xvfb.log")"
  DISPLAY=":$(head -n 1 "$E2E_TMP/display")"
  export DISPLAY
}
display_named() {
  [[ -s "$E2E_TMP/display" ]] && return 0
  kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb ended: $(cat "$E2E_TMP/xvfb.log")"
  return 1
}

# E2E_RUNNER runs the game through a command, "wine" for the Windows build;
# its words are split. Empty: the game runs itself.
read -r -a E2E_RUNNER_WORDS <<<"${E2E_RUNNER:-}"

# Starts the game from the scratch folder, which must hold whatever pack
# the test wants. Its stderr goes to $E2E_TMP/stderr. The pointer waits
# inside the window to be, away from its centre: see settle_pointer.
start_game() {
  xdotool mousemove "$((WINDOW_W / 4))" "$((WINDOW_H / 4))" 2>/dev/null || true
  (cd "$E2E_TMP/run" && exec setsid "${E2E_RUNNER_WORDS[@]}" "$TULKA") >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr" &
  GAME_PID=$!
}

# Starts the game with the given pack in its scratch folder, and waits for
# its window.
start_game_with_pack() {
  mkdir -p "$E2E_TMP/run"
  cp "$1" "$E2E_TMP/run/Tulka.dat"
  start_game
  wait_for_window "${2:-10}"
}

# Waits for the game's window to appear; sets GAME_WINDOW. Under Wine the
# game's first X window named so is replaced by the one it shows: only a
# shown one counts there.
wait_for_window() {
  poll_until "${1:-10}" "its window" window_found || fail "the game window did not appear"
}
window_found() {
  local shown=()
  [[ -z "${E2E_RUNNER:-}" ]] || shown=(--onlyvisible)
  GAME_WINDOW=$(xdotool search "${shown[@]}" --pid "$GAME_PID" --name '^Tulka$' 2>/dev/null | head -n 1 || true)
  [[ -n "$GAME_WINDOW" ]]
}

# ---- the window, read through the screen probe ----

# The probe reads PROBE_SOURCE, the game's window unless a test names
# another (test_wayland.sh: the compositor's output, at an offset). A window
# that has gone reads as nothing; each call is bounded all the same.
# Status 1 is an answer (nothing found, or a window gone); its words are
# kept for fail() to show. Any other failure of the probe (a wrong call, no
# display, a crash, no answer) fails the test at once, with its words.
PROBE_TIMEOUT=5
probe() {
  run_probe "${PROBE_SOURCE:-$GAME_WINDOW}" "$@"
}
# The same on a frame saved by grab.
probe_frame() {  # probe_frame FILE COMMAND...
  local file=$1
  shift
  run_probe "@$file" "$@"
}
run_probe() {
  local status=0 said=${E2E_TMP:+$E2E_TMP/probe.said}
  timeout "$PROBE_TIMEOUT" "$SCREEN_PROBE" "$@" 2>"${said:-/dev/null}" || status=$?
  ((status <= 1)) || probe_failed "$status" "$*"
  return "$status"
}
probe_failed() {  # probe_failed STATUS CALL
  local why="status $1"
  (($1 != 124)) || why="no answer within $PROBE_TIMEOUT s"
  (($1 <= 128 || $1 == 124)) || why="killed by signal $(($1 - 128))"
  fail "the screen probe failed ($why) on: $2"
}

# Prints the colour of window pixel (x, y) as "r,g,b"; nothing if the
# window cannot be read.
pixel() {
  probe pixel "$1" "$2" || true
}

# Counts the pixels of one colour "r,g,b" in the window rectangle x y w h;
# 0 if the window cannot be read.
count_colour() {
  probe count "$5" "$1" "$2" "$3" "$4" || echo 0
}

# Saves the whole window in a file, PPM for the probe's readings.
grab() {
  probe grab "$1" || fail "the window could not be read"
}

# Saves a picture of the window, its format by the file's name.
screenshot() {
  local frame
  frame=$(mktemp "$E2E_TMP/shot.XXXXXX")
  grab "$frame"
  convert "ppm:$frame" "$1"
  rm -f "$frame"
}

# Whether the title screen's version text shows.
title_shown() {
  probe title
}

# Waits for the title screen.
wait_for_title() {
  poll_until "${1:-10}" "the title" title_shown && return
  # A window that never shows the title: whether it is mapped, where, how big.
  xwininfo -id "$GAME_WINDOW" 2>&1 | sed -n 's/^ *\(Map State\|Absolute\|Width\|Height\)/window: \1/p' >&2 || true
  fail "the title's version did not show"
}

# As wait_for_title, and says how long the found window went without it.
wait_for_title_timed() {
  local from=${EPOCHREALTIME//[!0-9]/}
  wait_for_title "$1"
  echo "the window showed its title $(((${EPOCHREALTIME//[!0-9]/} - from) / 1000)) ms after it was found"
}

# Waits until window pixel (x, y) has colour "r,g,b".
wait_for_pixel() {
  pixel_becomes "$@" || fail "pixel ($1, $2) is $(pixel "$1" "$2"), not $3"
}

# As wait_for_pixel, but a miss is an answer, not a failure: returns 1 if
# pixel (x, y) is not the colour within the seconds given (default 10).
pixel_becomes() {
  poll_until "${4:-10}" "($1, $2) to be $3" pixel_is "$1" "$2" "$3"
}
pixel_is() {
  [[ "$(pixel "$1" "$2")" == "$3" ]]
}

# Waits until the rectangle x y w h holds at least n pixels of colour "r,g,b".
wait_for_colour() {
  poll_until "${7:-10}" "$5" colour_count_reaches "$@" || fail "fewer than $6 pixels of $5 in $3x$4+$1+$2"
}
colour_count_reaches() {
  (($(count_colour "$1" "$2" "$3" "$4" "$5") >= $6))
}

# Waits until window pixel (x, y) is no longer the given colour "r,g,b".
wait_for_change() {
  poll_until "${4:-10}" "($1, $2) to change" pixel_is_not "$1" "$2" "$3" || fail "pixel ($1, $2) stayed $3"
}
pixel_is_not() {
  local now
  now=$(pixel "$1" "$2")
  [[ -n "$now" && "$now" != "$3" ]]
}

# The panel of a frame of the flat pack: sets SCORE, COMBO and MINES from a
# new screenshot, kept in $E2E_TMP/frame.ppm.
# shellcheck disable=SC2034 # a result, read by the scripts that source this file
read_panel() {
  grab "$E2E_TMP/frame.ppm"
  read -r SCORE COMBO MINES <<<"$(probe_frame "$E2E_TMP/frame.ppm" panel)"
}

# ---- input ----

# Lets the library's one warp of the pointer pass before a test places it.
# When the game installs its mouse, the library moves the pointer to the
# window's centre, but only if the pointer is in the window then; it came
# about 0.2 s after the title first showed, and never later than
# POINTER_SETTLE_S.
# start_game leaves the pointer where the window will be, away from its
# centre: once it stands at the centre, the warp has passed. Where the
# pointer was not in the window (a window manager placed it elsewhere),
# no warp comes, and this waits the whole time.
POINTER_SETTLE_S=0.5
settle_pointer() {
  poll_until "$POINTER_SETTLE_S" "the pointer's warp" pointer_at_centre || true
}
pointer_at_centre() {
  [[ "$(probe pointer || true)" == "$((WINDOW_W / 2)) $((WINDOW_H / 2))" ]]
}

# The xdotool words that move the pointer to window position (x, y), in
# MOVE; a test whose window lies elsewhere (test_wayland.sh) puts its own in
# place.
MOVE=()
move_words() {
  MOVE=(mousemove --window "$GAME_WINDOW" "$1" "$2")
}

# Moves the pointer to window position (x, y).
point_at() {
  move_words "$1" "$2"
  xdotool "${MOVE[@]}"
}

# A click the game's 10 ms polling sees: the button is held for 50 ms. The
# move and the press are one call, so that a click aimed at a marcher lands
# before it has moved on.
hold_click() {
  move_words "$2" "$3"
  xdotool "${MOVE[@]}" mousedown "$1"
  sleep 0.05
  xdotool mouseup "$1"
}

# Prints "LEFT TOP" of a wholly visible marcher as soon as one shows, read
# straight from the window, or with FRAME from a frame grabbed into it.
# Marchers may all straddle the right-hand strip for a while, where none is
# wholly visible, so waiting for the next ones is no try of a kill loop; a
# field with none in sight for MARCHER_SIGHT_S is a fault.
MARCHER_SIGHT_S=30
# shellcheck disable=SC2120 # FRAME is optional
marcher_in_sight() {  # marcher_in_sight [FRAME]
  local deadline=$((SECONDS + MARCHER_SIGHT_S)) found reading=(probe)
  [[ -z "${1:-}" ]] || reading=(probe_frame "$1")
  while :; do
    [[ -z "${1:-}" ]] || grab "$1"
    found=$("${reading[@]}" marcher) && break
    if [[ -n "$GAME_PID" ]] && game_gone "$GAME_PID"; then
      fail "the game ended while waiting for a marcher"
    fi
    if ((SECONDS >= deadline)); then
      # Marchers cut by the strip, or none at all: a field that stopped.
      fail "no marcher wholly in sight for $MARCHER_SIGHT_S s; marcher pixels on the field:" \
        "$("${reading[@]}" marcher_pixels 0 0 "$FIELD_SIZE" "$FIELD_SIZE"); score, combo, mines: $("${reading[@]}" panel)"
    fi
    sleep "$POLL_S"
  done
  echo "$found"
}

# Clicks aimed at falling marchers, each counted as a hit or a miss. A
# marcher moves on while a click travels, so a late click may miss it; a
# pointer a few pixels off, or clicks that land late as a rule, miss far
# more often than the share allowed.
# Where in a marcher's body a click is aimed, from its top-left corner: the
# middle across, low down, as it falls on while the click travels.
# shellcheck disable=SC2034 # read by the scripts that source this file
MARCHER_AIM=(13 23)
AIMED_CLICKS=0
MISSED_CLICKS=0
MISS_SHARE_PERCENT=25
aimed_click() {  # aimed_click HIT
  AIMED_CLICKS=$((AIMED_CLICKS + 1))
  ((${1})) || MISSED_CLICKS=$((MISSED_CLICKS + 1))
}
check_aim() {
  echo "aimed clicks: $AIMED_CLICKS, missed: $MISSED_CLICKS"
  ((MISSED_CLICKS * 100 <= AIMED_CLICKS * MISS_SHARE_PERCENT)) ||
    fail "$MISSED_CLICKS of $AIMED_CLICKS clicks aimed at marchers missed; at most $MISS_SHARE_PERCENT % may"
}

# Holds a key for 50 ms, so that the game's polling sees it. Keys go to the
# window under the pointer.
press_key() {
  xdotool keydown "$1"
  sleep 0.05
  xdotool keyup "$1"
}

# A click as quick as X allows: press and release reach the game together,
# as from dwell-clickers, remote desktops and quick fingers.
quick_click() {
  move_words "$2" "$3"
  xdotool "${MOVE[@]}" click "$1"
}

# A key tapped as quickly: press and release together.
tap_key() {
  xdotool key "$1"
}

# ---- screens of the flat pack ----

# From the title screen of the flat pack into a game: waits for the title,
# holds a mouse button, and waits for the field. The library places the
# pointer once after the window appears, so the first title waits that out.
TITLES_SEEN=0
leave_title() {
  wait_for_title "${1:-10}"
  if ((TITLES_SEEN++ == 0)); then
    settle_pointer
  fi
  hold_click 1 "${TITLE_AT[@]}"
  wait_for_pixel "${FIELD_AT[@]}" "$FLAT_FIELD"
}

# From a game of the flat pack to its game-over screen.
end_game() {
  press_key Escape
  wait_for_pixel "${SCREEN_AT[@]}" "$FLAT_GAME_OVER"
}

# From the start of a new game process to one of its screens: title, play
# or game_over (flat pack).
reach_screen() {
  TITLES_SEEN=0  # a new process each time
  if [[ "$1" == title ]]; then
    wait_for_title 20
    return 0
  fi
  leave_title 20
  [[ "$1" == play ]] || end_game
}

# ---- the end of the game ----

# Waits for the game to end and sets EXIT_STATUS to its exit status. A
# status above 128 means a signal, which the callers treat as a crash. Call
# it directly, not in $(...): only this shell can reap the game.
EXIT_STATUS=""
# shellcheck disable=SC2034 # a result, read by the scripts that source this file
wait_for_exit() {
  local game=$GAME_PID
  # Its end is what is waited for here, not a failure.
  GAME_PID=""
  if ! poll_until "${1:-10}" "its end" game_gone "$game"; then
    GAME_PID=$game
    fail "the game did not end"
  fi
  EXIT_STATUS=0
  wait "$game" || EXIT_STATUS=$?
}

# Waits at most $1 seconds for the game to end, polling every 10 ms, and sets
# EXIT_STATUS (empty if it still runs) and ELAPSED_MS, counted from
# $SIGNAL_SENT_NS. A game that does not end is killed with its group.
SIGNAL_SENT_NS=0
ELAPSED_MS=0
# shellcheck disable=SC2034 # a result, read by the scripts that source this file
wait_for_end_within() {
  local game=$GAME_PID ended=0
  GAME_PID=""
  POLL_S=0.01 poll_until "$1" "its end" game_gone "$game" && ended=1
  ELAPSED_MS=$((($(date +%s%N) - SIGNAL_SENT_NS) / 1000000))
  EXIT_STATUS=""
  if ((ended)); then
    EXIT_STATUS=0
    # Quietly: the shell would name the signal that ended the game.
    { wait "$game" || EXIT_STATUS=$?; } 2>/dev/null
  else
    kill -9 -- "-$game" 2>/dev/null || true
    wait "$game" 2>/dev/null || true
  fi
}

# Waits for the library's message box, checks its text and presses OK. The
# box is an xmessage that the game starts in its own session, on the test's
# own display: both lookups stay within them.
dismiss_message() {
  if [[ -n "${E2E_RUNNER:-}" ]]; then
    dismiss_windows_message "$1"
    return
  fi
  local expected=$1
  poll_until 10 "a message box" message_box_up || fail "no message box appeared"
  local shown
  shown=$(pgrep -a -s "$GAME_PID" -x xmessage || true)
  [[ "$shown" == *"$expected"* ]] || fail "the message does not say '$expected': ${shown:-no xmessage of the game}"
  # Return again each second while the box stays: a key that reached it
  # before it took input is lost, and that is not the game's fault.
  xdotool mousemove --window "$MESSAGE_BOX" 10 10
  RETURN_POLLS=0
  # The game ends once the box closes: its end is no failure here.
  local game=$GAME_PID
  GAME_PID=""
  poll_until 5 "the message box to close" message_box_closed "$game" || {
    GAME_PID=$game
    fail "the message box did not close on Return"
  }
  GAME_PID=$game
}
MESSAGE_BOX=""
message_box_up() {
  MESSAGE_BOX=$(xdotool search --onlyvisible --class xmessage 2>/dev/null | head -n 1 || true)
  [[ -n "$MESSAGE_BOX" ]]
}
RETURN_POLLS=0
message_box_closed() {  # message_box_closed GAME_PID
  pgrep -s "$1" -x xmessage >/dev/null || return 0
  ((RETURN_POLLS++ % 20)) || press_key Return
  return 1
}

# The Windows build's message box is a window of the game's own process,
# named like the game's, whose text no tool here can read: the game's
# stderr, which holds the same line, is checked instead. It is told from the
# game's window, if that is up, by its size. Its OK button is clicked, as a
# player with the mouse would: no key is on its way as the game takes the
# keyboard back and ends. Under Wine, a Return whose release came just then
# left the game waiting for ever in its exit, in Wine's DirectInput
# (IDirectInputDevice_Acquire waiting on Wine's own input thread), about
# once in twenty on a loaded machine; after a click it is rarer, not gone
# (tests/windows/run.sh runs such a test again). The button sits centred, OK_FROM_FOOT
# pixels above the box's foot; if a click misses, Return goes to the box.
windows_message_box() {
  local window box=""
  for window in $(xdotool search --onlyvisible --pid "$GAME_PID" --name '^Tulka$' 2>/dev/null || true); do
    xwininfo -id "$window" 2>/dev/null | grep -q -E "Width: $WINDOW_W\$" || box=$window
  done
  echo "$box"
}
dismiss_windows_message() {
  local expected=$1 game=$GAME_PID
  poll_until 20 "a message box" windows_box_says "$expected" || fail "no message box saying '$expected' appeared"
  BOX_CLICKS=0
  # Its end is what is waited for here, not a failure.
  GAME_PID=""
  if ! POLL_S=0.5 poll_until 15 "the game's end" windows_box_closed "$game"; then
    GAME_PID=$game
    fail "the message box did not close on a click or Return, or the game did not end"
  fi
  GAME_PID=$game
}
windows_box_says() {
  [[ -n "$(windows_message_box)" ]] && grep -q -- "$1" "$E2E_TMP/stderr"
}
OK_FROM_FOOT=22
BOX_CLICKS=0
windows_box_closed() {
  game_gone "$1" && return 0
  local box width height
  box=$(GAME_PID=$1 windows_message_box)
  [[ -n "$box" ]] || return 1
  if ((BOX_CLICKS++ < 3)); then
    read -r width height < <(xwininfo -id "$box" 2>/dev/null |
      sed -n 's/^ *Width: //p; s/^ *Height: //p' | tr '\n' ' ') || true
    # The box may close meanwhile: a click that finds no box is no failure.
    [[ -z "${height:-}" ]] ||
      GAME_WINDOW=$box hold_click 1 "$((width / 2))" "$((height - OK_FROM_FOOT))" 2>/dev/null || true
  else
    timeout 2 xdotool windowfocus --sync "$box" 2>/dev/null || true
    sleep 0.3
    xdotool key Return 2>/dev/null || true
  fi
  return 1
}

# ---- the game traced ----

# Starts the game under ltrace, which records the calls that release the
# pack, the picture buffer and the library, and waits for its window.
# GAME_PID is then ltrace's, with the game its child.
RELEASES='unload_datafile+destroy_bitmap+allegro_exit'
start_traced_game() {
  (cd "$E2E_TMP/run" && exec setsid ltrace -o "$E2E_TMP/calls" -e "$RELEASES" "$TULKA") \
    >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr" &
  GAME_PID=$!
  wait_for_window 20
}

# Sets RELEASED to the release calls that ltrace recorded, in order and with
# the signal that ended the game if any, on one line: "unload_datafile
# destroy_bitmap allegro_exit ". Fails if ltrace recorded none of them.
RELEASED=""
# shellcheck disable=SC2034 # a result, read by the scripts that source this file
read_releases() {
  [[ -s "$E2E_TMP/calls" ]] || fail "ltrace recorded nothing of the game's calls"
  local calls
  calls=$(grep -o -E "(${RELEASES//+/|})\(|killed by SIG[A-Z]+" "$E2E_TMP/calls" || true)
  [[ -n "$calls" ]] || fail "ltrace recorded none of $RELEASES: $(head -c 500 "$E2E_TMP/calls")"
  RELEASED=$(tr -d '(' <<<"$calls" | tr '\n' ' ')
}

# Starts openbox on the test's display and waits until it manages windows;
# it is stopped at exit. openbox answers wmctrl as soon as it has claimed
# the screen, but a window mapped before its event loop runs is never
# managed, so never shown: the game would wait for ever for its window to
# map. In a fresh Debian system, where openbox first builds the font cache
# (some two seconds), that was every time. So openbox is up once it has
# taken a throwaway window; one it lost is closed, and another tried.
WM_PID=""
WM_PROBE_TRIES=5
start_window_manager() {
  openbox --sm-disable >"$E2E_TMP/wm.log" 2>&1 &
  WM_PID=$!
  E2E_AT_EXIT+=(stop_window_manager)
  poll_until 10 "the window manager" window_manager_up || fail "the window manager did not start: $(cat "$E2E_TMP/wm.log")"
  local try probe name=tulka-wm-probe-$$ from=${EPOCHREALTIME//[!0-9]/} taken=0
  for ((try = 1; try <= WM_PROBE_TRIES && !taken; ++try)); do
    xmessage -name "$name" "$name" >/dev/null 2>&1 &
    probe=$!
    poll_until 2 "the window manager to take a window" window_managed "$name" && taken=1
    kill "$probe" 2>/dev/null || true
    wait "$probe" 2>/dev/null || true
  done
  ((taken)) || fail "the window manager took none of $WM_PROBE_TRIES windows: $(cat "$E2E_TMP/wm.log")"
  echo "the window manager took a window in $(((${EPOCHREALTIME//[!0-9]/} - from) / 1000)) ms, at try $((try - 1))"
}
window_manager_up() {
  wmctrl -m >/dev/null 2>&1
}
window_managed() {  # window_managed NAME
  xprop -name "$1" WM_STATE 2>/dev/null | grep -q "window state"
}
stop_window_manager() {
  if [[ -n "$WM_PID" ]]; then
    kill "$WM_PID" 2>/dev/null || true
    wait "$WM_PID" 2>/dev/null || true
    WM_PID=""
  fi
}
