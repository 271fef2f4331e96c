#!/usr/bin/env bash
# On 8-bit (palette) and 16-bit displays the pictures show with their masks:
# the mask colour shows nowhere, and what lies below a masked picture shows
# around it, on the title, in play and on the game-over screen.
source "$(dirname "$0")/lib.sh"
TULKA=$1 FLAT_PACK=$3
MASK=255,0,255

# No pixel of the mask colour, and the box of the pointer at (px, py)
# shows the backdrop at (bx, by) around its dot.
check_masks() {  # check_masks WHERE BX BY PX PY
  local n
  grab "$E2E_TMP/frame.ppm"
  n=$(probe_frame "$E2E_TMP/frame.ppm" count "$MASK" 0 0 "$WINDOW_W" "$WINDOW_H")
  ((n == 0)) || fail "$1 at depth $E2E_DEPTH: $n pixels of the mask colour"
  local backdrop
  backdrop=$(pixel "$2" "$3")
  local x=$4 y=$5
  [[ "$(pixel $((x - 10)) $((y - 10)))" == "$backdrop" ]] ||
    fail "$1 at depth $E2E_DEPTH: the pointer's box is $(pixel $((x - 10)) $((y - 10))), not the backdrop $backdrop"
  [[ "$(pixel "$x" "$y")" != "$backdrop" ]] || fail "$1 at depth $E2E_DEPTH: no pointer"
  screenshot "$E2E_TMP/$1-$E2E_DEPTH.png"
}

# E2E_DEPTHS: other depths to try, e.g. "16 24" for the Windows build.
for E2E_DEPTH in ${E2E_DEPTHS:-8 16}; do
  E2E_SCREEN=800x600x$E2E_DEPTH
  e2e_begin
  start_game_with_pack "$FLAT_PACK"
  wait_for_title
  settle_pointer
  point_at "${TITLE_AT[@]}"
  wait_for_change "${TITLE_AT[@]}" "$(pixel "${SCREEN_AT[@]}")"
  check_masks title "${SCREEN_AT[@]}" "${TITLE_AT[@]}"

  title=$(pixel "${FIELD_AT[@]}")
  hold_click 1 "${TITLE_AT[@]}"
  wait_for_change "${FIELD_AT[@]}" "$title"
  check_masks play "${FIELD_AT[@]}" "${TITLE_AT[@]}"
  # The digits' cells are masked around each digit: the panel shows there.
  [[ "$(pixel 1 499)" == "$(pixel 250 537)" ]] || fail "play at depth $E2E_DEPTH: the digit's frame hides the panel"

  field=$(pixel "${SCREEN_AT[@]}")
  press_key Escape
  wait_for_change "${SCREEN_AT[@]}" "$field"
  point_at 100 100
  wait_for_change 100 100 "$(pixel "${SCREEN_AT[@]}")"
  check_masks game_over "${SCREEN_AT[@]}" 100 100

  press_key q
  wait_for_exit 10
  [[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS at depth $E2E_DEPTH"
  e2e_cleanup
  echo "ok: depth $E2E_DEPTH"
done
echo "PASS"
