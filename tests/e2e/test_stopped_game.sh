#!/usr/bin/env bash
# A game stopped for 12 s (Ctrl-Z, a debugger, a paused machine) and then
# continued does not play the pause in one go: its first pass after the
# stop takes at most the frame loop's bound of ticks. So from a fresh game
# no marcher has got through (Mines: still 5), and no marcher stands deeper
# than the ticks of the time it really ran, plus that bound, can carry it.
source "$(dirname "$0")/lib.sh"
TULKA=$1 FLAT_PACK=$3
STOP_S=12
# A tick or two counted while a stop or a continue reached the game.
SLACK_TICKS=2
e2e_begin

now_ms() { echo $(($(date +%s%N) / 1000000)); }

start_game_with_pack "$FLAT_PACK" 20
wait_for_title 20
settle_pointer
# The timer starts with the click that leaves the title.
started=$(now_ms)
hold_click 1 "${TITLE_AT[@]}"
wait_for_pixel "${FIELD_AT[@]}" "$FLAT_FIELD"
kill -s STOP "$GAME_PID"
ran_ms=$(($(now_ms) - started))
sleep "$STOP_S"

# The pointer moves while the game is stopped; once the game draws it at
# its new place, frames after the continue are on the screen.
point_at 100 200
kill -s CONT "$GAME_PID"
continued=$(now_ms)
pixel_becomes 100 200 "${FLAT[pointer]}" 5 || fail "no frame drawn after the continue"
kill -s STOP "$GAME_PID"
ran_ms=$((ran_ms + $(now_ms) - continued))

read_panel
ticks=$((ran_ms * TICKS_PER_SECOND / 1000 + MAX_TICKS_PER_PASS + SLACK_TICKS))
# A marcher starts just above the field, its bottom edge on the top one.
deepest=$(((ticks * FASTEST_MARCHER_CENTIPX_PER_TICK + 99) / 100))
below=0
if ((deepest < FIELD_SIZE)); then
  below=$(probe_frame "$E2E_TMP/frame.ppm" marcher_pixels 0 "$deepest" "$FIELD_SIZE" $((FIELD_SIZE - deepest)))
fi
echo "stopped ${STOP_S} s after running $ran_ms ms in all: Mines $MINES, marcher pixels below y $deepest: $below"
kill -s CONT "$GAME_PID"

[[ "$MINES" == 5 ]] || fail "Mines: $MINES after a stop of $STOP_S s, expected 5"
((below == 0)) || fail "$below marcher pixels below y $deepest, deeper than $ticks ticks carry a marcher"
echo PASS
