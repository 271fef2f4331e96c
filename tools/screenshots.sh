#!/usr/bin/env bash
# Plays a short game with the shipped pictures under Xvfb and keeps three
# screenshots for the README: docs/title.png, docs/play.png and
# docs/game_over.png. Builds the game as tools/play.sh does, in build-play/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-play
bash "$root/tools/setup.sh" test
cmake -S "$root" --preset play >/dev/null
(cd "$root" && cmake --build --preset play -j "$(nproc)" && cmake --build "$build" --target screen_probe) >/dev/null
SCREEN_PROBE=$build/tests/screen/screen_probe
source "$root/tests/e2e/lib.sh"
TULKA="$build/tulka"
docs="$root/docs"
e2e_begin
mkdir "$E2E_TMP/run"
cp "$build/Tulka.dat" "$E2E_TMP/run/Tulka.dat"
start_game
wait_for_window

# Prints "x y" of a point on a marcher's body, lowest marcher first, found by
# the red middle stripe of its canopy between two cream ones.
find_marcher() {
  probe canopy 234,74,66 252,248,236
}

# The colours of the shipped pictures that tell the screens apart: the
# pointer's and the "click to start" ink, the lit play-again button, and
# the pink of the game-over lettering.
POINTER_INK=255,218,74
LIT_AGAIN=231,90,77
GAME_OVER_INK=251,192,172

wait_for_title
settle_pointer
point_at 420 505
wait_for_colour 405 490 30 30 "$POINTER_INK" 40
screenshot "$docs/title.png"

# The click-to-start line goes with the title.
hold_click 1 420 505
wait_for_change 164 510 "$POINTER_INK"
# Kills until the charge is above 10, and at least 20 rounds of play, so
# that the field fills up.
deadline=$((SECONDS + 60))
for ((attempt = 1; ; ++attempt)); do
  ((SECONDS < deadline)) || fail "no charge above 10 after 60 s of play"
  read -r x y < <(find_marcher) || true
  if [[ -n "${x:-}" ]]; then
    hold_click 1 "$x" "$y"
  fi
  unset x y
  # A charge above 10 turns the bar's row 469 dark red.
  if [[ "$(pixel 488 469)" == "${INK[full_bar]}" ]] && ((attempt > 20)); then
    break
  fi
  sleep 0.2
done
# Shots take a step in every drawn frame as well as in every tick, so they
# are in the air only for a moment.
hold_click 3 240 330
screenshot "$docs/play.png"

press_key Escape
wait_for_colour 40 40 400 60 "$GAME_OVER_INK" 100
point_at 350 318
wait_for_colour 255 303 190 30 "$LIT_AGAIN" 300
screenshot "$docs/game_over.png"
press_key q
wait_for_exit 10
echo "screenshots in $docs"
