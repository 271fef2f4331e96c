#!/usr/bin/env bash
# The title and game-over screens draw as fast as the machine allows, with no
# rest between frames; only play rests, whenever no tick waits (NOT-BUGS.md).
# ltrace records, with the time of each, the game's calls that pause it: the
# library's rest, rest_callback and vsync and the system's sleeps. Over
# SPAN_S seconds on each screen the title and the game-over screen make none
# of them, and play makes some.
source "$(dirname "$0")/lib.sh"
TULKA=$1 FLAT_PACK=$3
SPAN_S=2
PAUSES='rest+rest_callback+vsync+usleep+nanosleep+clock_nanosleep'
e2e_begin
mkdir "$E2E_TMP/run"
cp "$FLAT_PACK" "$E2E_TMP/run/Tulka.dat"

(cd "$E2E_TMP/run" && exec setsid ltrace -ttt -o "$E2E_TMP/calls" -e "$PAUSES" "$TULKA") \
  >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr" &
GAME_PID=$!
wait_for_window 20

# span NAME: SPAN_S seconds on the screen that shows, their start and end
# kept as SPANS[NAME]="START END", seconds since the epoch as ltrace's -ttt.
declare -A SPANS
span() {
  local start=$EPOCHREALTIME
  sleep "$SPAN_S"
  SPANS[$1]="${start/,/.} ${EPOCHREALTIME/,/.}"
}

wait_for_title 20
settle_pointer
point_at "${TITLE_AT[@]}"
span title
hold_click 1 "${TITLE_AT[@]}"
wait_for_pixel "${FIELD_AT[@]}" "$FLAT_FIELD"
span play
end_game
span game_over
press_key q
wait_for_exit 10
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS after Q, expected 0"

# Calls begun within a span: ltrace's lines "TIME name(", after "[pid N]"
# on a thread of the game's own, and not "TIME <... name resumed>", the end
# of a call that another one interrupted.
pauses_in() {  # pauses_in NAME
  local start end
  read -r start end <<<"${SPANS[$1]}"
  sed 's/^\[pid [0-9]*\] //' "$E2E_TMP/calls" |
    awk -v start="$start" -v end="$end" '$2 !~ /^</ && $1 >= start && $1 <= end { n++ } END { print n + 0 }'
}
title=$(pauses_in title) play=$(pauses_in play) game_over=$(pauses_in game_over)
echo "pauses over $SPAN_S s: title $title, play $play, game over $game_over"
((title == 0)) || fail "the title screen paused $title times: $(grep -v '^[0-9.]* <' "$E2E_TMP/calls" | head -n 3)"
((game_over == 0)) || fail "the game-over screen paused $game_over times"
((play > 0)) || fail "play did not pause in $SPAN_S s"
echo PASS
