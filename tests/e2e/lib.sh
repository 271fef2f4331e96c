# shellcheck shell=bash
# Shared helpers for the end-to-end tests: a private Xvfb display, the real
# game started in a scratch folder, input through xdotool and pixels read
# from screenshots. Source it; call `e2e_begin` first.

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

fail() {
  E2E_FAIL_SAID=1
  echo "FAIL: $*" >&2
  if [[ -n "$E2E_TMP" && -f "$E2E_TMP/stderr" ]]; then
    echo "--- game stderr:" >&2
    cat "$E2E_TMP/stderr" >&2
  fi
  if [[ -n "$E2E_TMP" && -n "${DISPLAY:-}" ]]; then
    if import -window root "$E2E_TMP/failure.png" 2>/dev/null; then
      echo "screenshot: $E2E_TMP/failure.png" >&2
    fi
    touch "$E2E_TMP/keep"
  fi
  exit 1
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

# E2E_RUNNER runs the game through a command, "wine" for the Windows build;
# its words are split. Empty: the game runs itself.
read -r -a E2E_RUNNER_WORDS <<<"${E2E_RUNNER:-}"

# Starts the game from the scratch folder, which must hold whatever pack
# the test wants. Its stderr goes to $E2E_TMP/stderr.
start_game() {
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

# The flat test pack's colours, as screenshots read them: FLAT[name] is the
# colour of that name in flat_colours.txt, as "r,g,b".
declare -gA FLAT
read_flat_colours() {
  local name r g b
  while read -r name r g b; do
    FLAT[$name]=$r,$g,$b
  done < <(grep -v -e '^#' -e '^ *$' "$(dirname "${BASH_SOURCE[0]}")/flat_colours.txt")
}
read_flat_colours
FLAT_FIELD=${FLAT[field]}
FLAT_GAME_OVER=${FLAT[game_over]}
VERSION_INK=255,255,255
# The game window's width (shell.h's WINDOW_W).
WINDOW_W=496

# Waits for the title screen's version text in white at (25, 150).
wait_for_title() {
  wait_for_colour 25 150 128 8 "$VERSION_INK" 60 "${1:-10}"
}

# From the title screen of the flat pack into a game: waits for the title,
# holds a mouse button, and waits for the field. The library places the
# pointer once after the window appears, so the first title waits that out.
TITLES_SEEN=0
leave_title() {
  wait_for_title "${1:-10}"
  if ((TITLES_SEEN++ == 0)); then
    settle_pointer
  fi
  hold_click 1 300 380
  wait_for_pixel 5 470 "$FLAT_FIELD"
}

# From a game of the flat pack to its game-over screen.
end_game() {
  press_key Escape
  wait_for_pixel 5 300 "$FLAT_GAME_OVER"
}

# Lets the library's one warp of the pointer pass before a test places it.
# The warp comes when the game installs its mouse, and only while the pointer
# is in the window: it moved the pointer to the window's centre about 0.2 s
# after the title first showed, and it leaves nothing on the screen to wait
# for (the pointer may already stand at the centre). So this one pause after
# the first title is a settle, not a wait, and the only one of its kind.
POINTER_SETTLE_S=0.5
settle_pointer() {
  sleep "$POINTER_SETTLE_S"
}

# Waits for the game's window to appear; sets GAME_WINDOW. Under Wine the
# game's first X window named so is replaced by the one it shows: only a
# shown one counts there.
wait_for_window() {
  local deadline=$((SECONDS + ${1:-10})) shown=()
  [[ -z "${E2E_RUNNER:-}" ]] || shown=(--onlyvisible)
  while ((SECONDS < deadline)); do
    GAME_WINDOW=$(xdotool search "${shown[@]}" --pid "$GAME_PID" --name '^Tulka$' 2>/dev/null | head -n 1 || true)
    if [[ -n "$GAME_WINDOW" ]]; then
      return 0
    fi
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before its window appeared"
    sleep 0.05
  done
  fail "the game window did not appear"
}

# import waits on and on for a window that has gone, so each call is bounded.
IMPORT_TIMEOUT=5

# Prints the colour of window pixel (x, y) as "r,g,b".
pixel() {
  timeout "$IMPORT_TIMEOUT" import -window "$GAME_WINDOW" -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
    sed -n '2s/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

# Counts the pixels of one colour "r,g,b" in the window rectangle x y w h.
count_colour() {
  timeout "$IMPORT_TIMEOUT" import -window "$GAME_WINDOW" -crop "$3x$4+$1+$2" -depth 8 txt:- 2>/dev/null |
    grep -c "($5)" || true
}

# Saves a screenshot of the window.
screenshot() {
  timeout "$IMPORT_TIMEOUT" import -window "$GAME_WINDOW" "$1"
}

# Waits until window pixel (x, y) has colour "r,g,b".
wait_for_pixel() {
  pixel_becomes "$@" || fail "pixel ($1, $2) is $(pixel "$1" "$2"), not $3"
}

# As wait_for_pixel, but a miss is an answer, not a failure: returns 1 if
# pixel (x, y) is not the colour within the seconds given (default 10).
pixel_becomes() {
  local deadline=$((SECONDS + ${4:-10}))
  while ((SECONDS < deadline)); do
    [[ "$(pixel "$1" "$2")" == "$3" ]] && return 0
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended while waiting for ($1, $2) to be $3"
    sleep 0.05
  done
  return 1
}

# Waits until the rectangle x y w h holds at least n pixels of colour "r,g,b".
wait_for_colour() {
  local deadline=$((SECONDS + ${7:-10}))
  while ((SECONDS < deadline)); do
    (($(count_colour "$1" "$2" "$3" "$4" "$5") >= $6)) && return 0
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended while waiting for $5"
    sleep 0.05
  done
  fail "fewer than $6 pixels of $5 in $3x$4+$1+$2"
}

# Waits until window pixel (x, y) is no longer the given colour "r,g,b".
wait_for_change() {
  local deadline=$((SECONDS + ${4:-10}))
  while ((SECONDS < deadline)); do
    [[ "$(pixel "$1" "$2")" != "$3" ]] && return 0
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended while waiting for ($1, $2) to change"
    sleep 0.05
  done
  fail "pixel ($1, $2) stayed $3"
}

# Moves the pointer to window position (x, y).
point_at() {
  xdotool mousemove --window "$GAME_WINDOW" "$1" "$2"
}

# A click the game's 10 ms polling sees: the button is held for 50 ms.
hold_click() {
  local button=$1
  point_at "$2" "$3"
  xdotool mousedown "$button"
  sleep 0.05
  xdotool mouseup "$button"
}

# Holds a key for 50 ms, so that the game's polling sees it. Keys go to the
# window under the pointer.
press_key() {
  xdotool keydown "$1"
  sleep 0.05
  xdotool keyup "$1"
}

# Waits for the game to end and sets EXIT_STATUS to its exit status. A
# status above 128 means a signal, which the callers treat as a crash. Call
# it directly, not in $(...): only this shell can reap the game.
EXIT_STATUS=""
# shellcheck disable=SC2034 # a result, read by the scripts that source this file
wait_for_exit() {
  local deadline=$((SECONDS + ${1:-10}))
  while ((SECONDS < deadline)); do
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
      EXIT_STATUS=0
      wait "$GAME_PID" || EXIT_STATUS=$?
      GAME_PID=""
      return 0
    fi
    sleep 0.05
  done
  fail "the game did not end"
}

# Waits for the library's message box, checks its text and presses OK. The
# box is an xmessage that the game starts in its own session, on the test's
# own display: both lookups stay within them.
dismiss_message() {
  if [[ -n "${E2E_RUNNER:-}" ]]; then
    dismiss_windows_message "$1"
    return
  fi
  local expected=$1 deadline=$((SECONDS + 10)) box=""
  while ((SECONDS < deadline)); do
    box=$(xdotool search --onlyvisible --class xmessage 2>/dev/null | head -n 1 || true)
    [[ -n "$box" ]] && break
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended without showing a message"
    sleep 0.05
  done
  [[ -n "$box" ]] || fail "no message box appeared"
  local shown
  shown=$(pgrep -a -s "$GAME_PID" -x xmessage || true)
  [[ "$shown" == *"$expected"* ]] || fail "the message does not say '$expected': ${shown:-no xmessage of the game}"
  # Return again each second while the box stays: a key that reached it
  # before it took input is lost, and that is not the game's fault.
  xdotool mousemove --window "$box" 10 10
  local polls=0
  deadline=$((SECONDS + 5))
  while pgrep -s "$GAME_PID" -x xmessage >/dev/null; do
    ((SECONDS < deadline)) || fail "the message box did not close on Return"
    ((polls++ % 20)) || press_key Return
    sleep 0.05
  done
}

# The Windows build's message box is a window of the game's own process,
# named like the game's, whose text no tool here can read: the game's
# stderr, which holds the same line, is checked instead. It is told from the
# game's window, if that is up, by its size. It takes Return once it has
# the focus and Wine has seen that; a key sent before is lost, so Return
# goes again to whatever box is up until the game ends.
windows_message_box() {
  local window box=""
  for window in $(xdotool search --onlyvisible --pid "$GAME_PID" --name '^Tulka$' 2>/dev/null || true); do
    xwininfo -id "$window" 2>/dev/null | grep -q -E "Width: $WINDOW_W\$" || box=$window
  done
  echo "$box"
}
dismiss_windows_message() {
  local expected=$1 deadline=$((SECONDS + 20)) box=""
  while ((SECONDS < deadline)); do
    box=$(windows_message_box)
    [[ -n "$box" ]] && grep -q -- "$expected" "$E2E_TMP/stderr" && break
    box=""
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended without showing a message"
    sleep 0.05
  done
  [[ -n "$box" ]] || fail "no message box saying '$expected' appeared"
  deadline=$((SECONDS + 15))
  while kill -0 "$GAME_PID" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "the message box did not close on Return, or the game did not end"
    box=$(windows_message_box)
    if [[ -n "$box" ]]; then
      timeout 2 xdotool windowfocus --sync "$box" 2>/dev/null || true
      sleep 0.3
      xdotool key Return 2>/dev/null || true
    fi
    sleep 0.5
  done
}

# A click as quick as X allows: press and release reach the game together,
# as from dwell-clickers, remote desktops and quick fingers.
quick_click() {
  point_at "$2" "$3"
  xdotool click "$1"
}

# A key tapped as quickly: press and release together.
tap_key() {
  xdotool key "$1"
}

# The panel of a frame of the flat pack: sets SCORE, COMBO and MINES from a
# new screenshot, kept in $E2E_TMP/frame.ppm.
# shellcheck disable=SC2034 # a result, read by the scripts that source this file
read_panel() {
  timeout "$IMPORT_TIMEOUT" import -window "$GAME_WINDOW" -depth 8 "ppm:$E2E_TMP/frame.ppm"
  read -r SCORE COMBO MINES <<<"$(read_frame panel <"$E2E_TMP/frame.ppm")"
}

# Reads a screenshot of the flat pack, a PPM on stdin:
#   read_frame panel    -> "score combo mines", each a number or "-"
#   read_frame marcher  -> "left top" of one wholly visible marcher body
#   read_frame count R,G,B X Y W H -> pixels of that colour in the rectangle
# The reader is read_frame.cpp, built on first use into the temporary
# folder under a name that changes with its source.
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
FRAME_READER=${TMPDIR:-/tmp}/tulka-read-frame-$(sha256sum <"$E2E_DIR/read_frame.cpp" | cut -c 1-16)
read_frame() {
  if [[ ! -x "$FRAME_READER" ]]; then
    "${CXX:-c++}" -std=c++20 -O2 -Wall -Wextra -Werror -o "$FRAME_READER.$$" "$E2E_DIR/read_frame.cpp"
    mv -f "$FRAME_READER.$$" "$FRAME_READER"
  fi
  "$FRAME_READER" "$E2E_DIR/flat_colours.txt" "$@"
}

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

# Starts the Xvfb display of e2e_begin; a test that kills its display calls
# it again for a fresh one.
start_xvfb() {
  rm -f "$E2E_TMP/display"
  Xvfb -displayfd 5 -screen 0 "${E2E_SCREEN:-800x600x24}" -nolisten tcp -noreset 5>"$E2E_TMP/display" >"$E2E_TMP/xvfb.log" 2>&1 &
  XVFB_PID=$!
  local deadline=$((SECONDS + 10))
  while ((SECONDS < deadline)); do
    if [[ -s "$E2E_TMP/display" ]]; then
      DISPLAY=":$(head -n 1 "$E2E_TMP/display")"
      export DISPLAY
      return 0
    fi
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  fail "no Xvfb display could be started: $(cat "$E2E_TMP/xvfb.log")"
}

# Waits at most $1 seconds for the game to end, polling every 10 ms, and sets
# EXIT_STATUS (empty if it still runs) and ELAPSED_MS, counted from
# $SIGNAL_SENT_NS. A game that does not end is killed with its group.
SIGNAL_SENT_NS=0
ELAPSED_MS=0
# shellcheck disable=SC2034 # a result, read by the scripts that source this file
wait_for_end_within() {
  local deadline_ns=$(($(date +%s%N) + $1 * 1000000000))
  EXIT_STATUS=""
  while (($(date +%s%N) < deadline_ns)); do
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
      ELAPSED_MS=$((($(date +%s%N) - SIGNAL_SENT_NS) / 1000000))
      EXIT_STATUS=0
      # Quietly: the shell would name the signal that ended the game.
      { wait "$GAME_PID" || EXIT_STATUS=$?; } 2>/dev/null
      GAME_PID=""
      return 0
    fi
    sleep 0.01
  done
  ELAPSED_MS=$((($(date +%s%N) - SIGNAL_SENT_NS) / 1000000))
  kill -9 -- "-$GAME_PID" 2>/dev/null || true
  wait "$GAME_PID" 2>/dev/null || true
  GAME_PID=""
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

# Starts openbox on the test's display and waits until it manages windows;
# it is stopped at exit.
WM_PID=""
start_window_manager() {
  openbox --sm-disable >"$E2E_TMP/wm.log" 2>&1 &
  WM_PID=$!
  E2E_AT_EXIT+=(stop_window_manager)
  local deadline=$((SECONDS + 10))
  until wmctrl -m >/dev/null 2>&1; do
    ((SECONDS < deadline)) || fail "the window manager did not start: $(cat "$E2E_TMP/wm.log")"
    sleep 0.1
  done
}
stop_window_manager() {
  if [[ -n "$WM_PID" ]]; then
    kill "$WM_PID" 2>/dev/null || true
    wait "$WM_PID" 2>/dev/null || true
    WM_PID=""
  fi
}
