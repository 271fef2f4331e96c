#!/usr/bin/env bash
# The title screen shows its version text and follows the pointer; a held
# mouse button starts the game; Esc ends it with the game-over screen, and Q
# there quits with status 0.
source "$(dirname "$0")/lib.sh"
TULKA=$1 FLAT_PACK=$3
e2e_begin
start_game_with_pack "$FLAT_PACK"

# "Version: 1.7.5.8" in white at (25, 150) on the grey title picture.
wait_for_title
[[ "$(pixel 24 149)" == "${FLAT[title]}" ]] || fail "the title picture is not shown"
screenshot "$E2E_TMP/title.png"

settle_pointer
point_at "${TITLE_AT[@]}"
wait_for_pixel "${TITLE_AT[@]}" "${FLAT[pointer]}"
[[ "$(pixel 300 400)" == "${FLAT[title]}" ]] || fail "the title is gone before any press"

hold_click 1 "${TITLE_AT[@]}"
# The field picture replaces the title.
wait_for_pixel "${FIELD_AT[@]}" "$FLAT_FIELD"
wait_for_pixel 300 400 "$FLAT_FIELD"

# The game-over picture replaces the field.
press_key Escape
wait_for_pixel "${SCREEN_AT[@]}" "$FLAT_GAME_OVER"
press_key q
wait_for_exit 10
status=$EXIT_STATUS
[[ "$status" == 0 ]] || fail "exit status $status, expected 0"
echo "PASS"
