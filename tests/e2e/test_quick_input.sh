#!/usr/bin/env bash
# Clicks and keys whose press and release reach the game together act
# exactly once on every screen: a click leaves the title, kills the marcher
# it is aimed at and plays again from the game-over button; Esc ends a game,
# P plays again and Q quits with status 0. A game started after a long
# title begins fresh: mines 5, and no marcher deeper than the fastest could
# have come since the click.
# e2e: alone, since it clicks falling marchers, each click within a fifth of a
# second of the frame it aimed by.
source "$(dirname "$0")/lib.sh"
TULKA=$1 FLAT_PACK=$3
e2e_begin
GIVE_UP=$((SECONDS + 100))
FRAME="$E2E_TMP/frame.ppm"
# Long enough for the slowest marcher to cross the field: a game that played
# the title's time out would have lost a mine.
LONG_TITLE=${LONG_TITLE:-10}
declare -A TRIED=() ACTED=()
lost=0

time_left() { ((SECONDS < GIVE_UP)) || fail "out of time"; }

# Reads the panel; whether it shows another score or combo than given.
panel_changed() {  # panel_changed SCORE COMBO
  read_panel
  ((SCORE != $1 || COMBO != $2))
}

# Tallies one quick input, by what it was: acted or lost.
tally() {  # tally ACTED WHAT
  TRIED[$2]=$((${TRIED[$2]:-0} + 1))
  ACTED[$2]=$((${ACTED[$2]:-0} + $1))
  if ((!$1)); then lost=$((lost + 1)); fi
}
summary() {
  local what
  for what in "${!TRIED[@]}"; do
    echo "  $what: ${ACTED[$what]} of ${TRIED[$what]} acted"
  done
}

# A quick click at (x, y) that should bring up the screen whose picture
# has colour c at SCREEN_AT: tallied; if it was lost, the given command
# moves on instead, so that the run goes on and counts the rest.
click_through() {  # click_through X Y COLOUR WHAT FALLBACK...
  quick_click 1 "$1" "$2"
  local ok=0
  pixel_becomes "${SCREEN_AT[@]}" "$3" 2 && ok=1
  tally "$ok" "$4"
  if ((!ok)); then "${@:5}"; fi
  wait_for_pixel "${SCREEN_AT[@]}" "$3"
}

# The same for a tapped key.
key_through() {  # key_through KEY COLOUR WHAT
  tap_key "$1"
  local ok=0
  pixel_becomes "${SCREEN_AT[@]}" "$2" 2 && ok=1
  tally "$ok" "$3"
  if ((!ok)); then press_key "$1"; fi
  wait_for_pixel "${SCREEN_AT[@]}" "$2"
}

# Quick clicks on wholly visible marchers until KILLS of them are killed.
# Each click must change the panel: one more point and combo, or a miss
# that drops the combo to 0. A miss at combo 0 changes nothing that can be
# seen, and is tried again without a tally of quick inputs. Every click
# that kills nothing counts as a miss of the aim.
kill_quickly() {  # kill_quickly KILLS
  local kills=0 found left top before_score before_combo
  for ((try = 0; kills < $1 && try < 40; ++try)); do
    time_left
    marcher_in_sight >/dev/null
    # The panel before the click, then the marcher straight from the window:
    # a frame saved and read again would be older by the time the click
    # lands (a third of the clicks missed so under AddressSanitizer).
    read -r before_score before_combo _ <<<"$(probe panel)"
    found=$(probe marcher || true)
    if [[ -z "$found" ]]; then
      # Gone between the two readings: no click, no try.
      try=$((try - 1))
      continue
    fi
    read -r left top <<<"$found"
    quick_click 1 $((left + MARCHER_AIM[0])) $((top + MARCHER_AIM[1]))
    # The panel changes within a frame or two; a loaded machine may take longer.
    poll_until 2 "the panel" panel_changed "$before_score" "$before_combo" || true
    ((SCORE <= before_score + 1)) || fail "one click raised the score from $before_score to $SCORE"
    aimed_click $((SCORE > before_score))
    if ((SCORE == before_score + 1 && COMBO == before_combo + 1)); then
      tally 1 "click on a marcher"
      kills=$((kills + 1))
    elif ((COMBO == 0 && before_combo > 0)); then
      tally 1 "click beside a marcher"
    elif ((before_combo > 0)); then
      tally 0 "click on a marcher"
    fi
  done
  if ((kills < $1)); then
    summary
    fail "$kills of $1 marchers killed in 40 tries"
  fi
}

start_game_with_pack "$FLAT_PACK"
wait_for_title
settle_pointer

ROUNDS=${ROUNDS:-3}
for ((round = 1; round <= ROUNDS; ++round)); do
  if ((round == ROUNDS)); then
    # Eight seconds of title after a game: nothing of them is played out.
    sleep "$LONG_TITLE"
  fi
  clicked_at=$EPOCHREALTIME
  click_through "${TITLE_AT[@]}" "$FLAT_FIELD" "click on the title" hold_click 1 "${TITLE_AT[@]}"
  if ((round == ROUNDS)); then
    read_panel
    # Marchers enter above the field; none can be lower than this yet.
    reach=$(((${EPOCHREALTIME//[!0-9]/} - ${clicked_at//[!0-9]/}) * FASTEST_MARCHER_CENTIPX_PER_TICK * TICKS_PER_SECOND /
      100000000 + 1))
    ((reach < FIELD_SIZE)) || fail "the screenshot came too late to tell: $reach"
    deep=$(probe_frame "$FRAME" marcher_pixels 0 "$reach" "$FIELD_SIZE" $((FIELD_SIZE - reach)))
    cp "$FRAME" "$E2E_TMP/after_long_title.ppm"
    echo "first frame after a ${LONG_TITLE} s title: mines $MINES, marcher pixels below row $reach: $deep"
    [[ "$MINES" == 5 ]] || fail "a game after a long title starts with mines $MINES"
    ((deep == 0)) || fail "a game after a long title starts with marchers deeper than they could have come"
  fi
  kill_quickly 3
  key_through Escape "$FLAT_GAME_OVER" "Escape in play"
  ((round < ROUNDS)) || break
  case $((round % 2)) in
    1) click_through "${AGAIN_AT[@]}" "${FLAT[title]}" "click on play again" press_key p ;;
    0) key_through p "${FLAT[title]}" "P on the game-over screen" ;;
  esac
done

echo "quick inputs:"
summary
((lost == 0)) || fail "$lost quick inputs were lost"
check_aim
tap_key q
wait_for_exit 5
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS after a tapped Q, expected 0"
echo "PASS in ${SECONDS} s"
