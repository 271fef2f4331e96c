#!/usr/bin/env bash
# The game on a Wayland desktop, through Xwayland: weston with its X11
# backend runs in a private Xvfb, and input goes to that Xvfb, so that it
# reaches the game through the compositor's seat as a user's would. A click
# leaves the title, held clicks kill the marchers they are aimed at, Esc ends
# the game, Q quits with 0; a second run quits with 0 from the close button
# of the frame that the compositor draws. The compositor's protocol log
# shows that the pointer was never locked.
# e2e: alone, plain build, quiet, since it clicks falling marchers, each click
# within a fifth of a second of the frame it aimed by; and under
# AddressSanitizer, or beside the static checks even at the lowest priority,
# the compositor's frames show the field late (7 of 10 and 11 of 17 aimed
# clicks missed).
source "$(dirname "$0")/lib.sh"
TULKA=$1 FLAT_PACK=$3
if ! command -v weston >/dev/null || ! command -v Xwayland >/dev/null; then
  echo "SKIP: weston and Xwayland are not installed"
  exit 77
fi

WESTON_PID=""
stop_weston() {
  if [[ -n "$WESTON_PID" ]]; then
    kill -- "-$WESTON_PID" 2>/dev/null || true
    wait "$WESTON_PID" 2>/dev/null || true
  fi
}
E2E_AT_EXIT+=(stop_weston)

E2E_SCREEN=1024x768x24
e2e_begin
export XDG_RUNTIME_DIR="$E2E_TMP/xdg"
mkdir -m 700 "$XDG_RUNTIME_DIR"
LOG="$E2E_TMP/weston.log"
# proto: every request and event, so that a pointer lock shows in the log.
(exec setsid weston --backend=x11-backend.so --use-pixman --width=800 --height=640 --socket=wayland-tulka \
  --xwayland --idle-time=0 --debug --log="$LOG" --logger-scopes=log,proto >"$E2E_TMP/weston.out" 2>&1) &
WESTON_PID=$!

# weston names the X display that its Xwayland will serve, then waits for
# a client to start it.
WAYLAND_X=""
xwayland_named() {
  WAYLAND_X=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$LOG" 2>/dev/null | head -n 1 || true)
  [[ -n "$WAYLAND_X" ]] && return 0
  kill -0 "$WESTON_PID" 2>/dev/null || fail "weston ended: $(tail -n 5 "$E2E_TMP/weston.out")"
  return 1
}
poll_until 30 "Xwayland" xwayland_named || fail "weston started no Xwayland display"
read -r WX WY < <(xwininfo -root -tree | sed -n 's/.*"Weston Compositor[^)]*)  *[0-9]*x[0-9]*+\([0-9]*\)+\([0-9]*\).*/\1 \2/p' | head -n 1)
[[ -n "$WX" ]] || fail "no weston window on the outer display"

# The game's window is placed by the compositor: the game's pixels are read
# from the outer display at its place there, and the pointer moved there.
OX=0 OY=0
move_words() { MOVE=(mousemove "$((OX + $1))" "$((OY + $2))"); }

# Reads the place of the game's window in the compositor's output; whether
# the title shows there.
title_shown_in_place() {
  local geometry
  geometry=$(DISPLAY=$WAYLAND_X xwininfo -id "$GAME_WINDOW" 2>/dev/null |
    sed -n 's/.*Absolute upper-left \([XY]\): *\([0-9-]*\)/\2/p' | tr '\n' ' ' || true)
  read -r OX OY <<<"$geometry"
  OX=$((WX + ${OX:-0})) OY=$((WY + ${OY:-0}))
  PROBE_SOURCE=root+$OX+$OY
  title_shown
}

# Moves the pointer on the outer display, and waits until the compositor
# has told a client of it (an enter, a leave or a motion in its protocol
# log), for at most a second: a move onto a place where the pointer stands
# already tells nobody.
move_seen() {  # move_seen X Y
  local lines
  lines=$(wc -l <"$LOG")
  xdotool mousemove "$1" "$2"
  poll_until 1 "the compositor" pointer_event_since "$lines" || true
}
pointer_event_since() {
  tail -n +"$(($1 + 1))" "$LOG" | grep -q -E 'wl_pointer@[0-9]+\.(enter|leave|motion)\('
}

# Starts the game on Xwayland and finds its window's place on the outer
# display. The compositor sees the pointer only once it enters its window:
# the pointer goes out and back in.
start_on_wayland() {
  mkdir -p "$E2E_TMP/run"
  cp "$FLAT_PACK" "$E2E_TMP/run/Tulka.dat"
  DISPLAY=$WAYLAND_X start_game
  DISPLAY=$WAYLAND_X poll_until 30 "its window" window_found || fail "the game window did not appear on Xwayland"
  # The compositor places the window after it appears: its place is read
  # until the title shows there.
  poll_until 30 "its title" title_shown_in_place || fail "the title did not show in the compositor's output"
  move_seen $((WX + 790)) $((WY + 630))
  move_seen $((WX + 900)) $((WY + 700))
  settle_pointer
  point_at "${TITLE_AT[@]}"
}

# 1. Play: the title, kills, Esc, Q.
start_on_wayland
echo "game window at $OX,$OY on the outer display"
hold_click 1 "${TITLE_AT[@]}"
wait_for_pixel "${FIELD_AT[@]}" "$FLAT_FIELD" 10
score_above() {
  read_panel
  ((SCORE > $1))
}
# Kills, each counted with the clicks that missed. Each click is judged by
# the score before it, so a kill seen late is not taken for a miss twice.
# The compositor's frames and its pointer add their own lag, so the fastest
# marchers are missed more often than on a plain X display: up to half of
# the aimed clicks may miss (1 to 3 of 15 did in quiet runs).
WAYLAND_KILLS=6
MISS_SHARE_PERCENT=50
kills=0
for ((try = 0; try < 30 && kills < WAYLAND_KILLS; ++try)); do
  read -r left top <<<"$(marcher_in_sight "$E2E_TMP/frame.ppm")"
  read -r before _ <<<"$(probe_frame "$E2E_TMP/frame.ppm" panel)"
  hold_click 1 $((left + MARCHER_AIM[0])) $((top + MARCHER_AIM[1]))
  # A miss at combo 0 shows nothing: a second tells it.
  hit=0
  poll_until 1 "the kill" score_above "$before" && hit=1
  aimed_click "$hit"
  kills=$((kills + hit))
done
((kills == WAYLAND_KILLS)) || fail "$kills of $WAYLAND_KILLS marchers killed in 30 tries"
check_aim
echo "ok: $kills marchers killed"
press_key Escape
wait_for_pixel "${SCREEN_AT[@]}" "$FLAT_GAME_OVER" 10
press_key q
wait_for_exit 10
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS after Q, expected 0"
echo "ok: Esc and Q"

# What the compositor's log says of the pointer lock in that game.
locks=$(grep -c 'lock_pointer(' "$LOG" || true)
granted=$(grep -c 'zwp_locked_pointer_v1@[0-9]*\.locked()' "$LOG" || true)
echo "pointer lock requests: $locks, granted: $granted"
grep -E 'lock_pointer\(|zwp_locked_pointer_v1@[0-9]*\.(locked|unlocked)\(' "$LOG" | sed 's/^/  /' || true
# Xwayland asks for a lock to carry out the library's one warp of the
# pointer to the window's centre, as the mouse is installed; the pointer
# is never held, so the player can always leave the window.
((granted == 0)) || fail "the compositor locked the pointer $granted times in one game"
((locks <= 1)) || fail "$locks pointer locks asked for in one game; only the warp at the start asks"

# 2. The close button of the compositor's frame, at the right of its title
# bar, above the window's top-right corner.
start_on_wayland
move_seen $((OX + WINDOW_W - 14)) $((OY - 14))
xdotool click 1
wait_for_exit 10
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS after the close button, expected 0"
echo "ok: the close button"
echo "PASS in ${SECONDS} s"
