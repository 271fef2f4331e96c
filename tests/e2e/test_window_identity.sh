#!/usr/bin/env bash
# The desktop can tell the game's window from any other program's on the same
# library: its title, its WM_CLASS (which the desktop entry's StartupWMClass
# names) and its icon, which shows the same picture as the desktop icon of the
# same size rather than the library's own. WINDOW_ICON (the reader) and
# DESKTOP_ICON come from ctest.
source "$(dirname "$0")/lib.sh"
TULKA=$1 FLAT_PACK=$3
: "${WINDOW_ICON:?the icon reader}" "${DESKTOP_ICON:?the 48 x 48 desktop icon}"

e2e_begin
# The library makes the window, hidden and named after the binary, before the
# game can title it: read it as the player sees it, with the title drawn.
start_game_with_pack "$FLAT_PACK"
wait_for_title

title=$(xprop -id "$GAME_WINDOW" WM_NAME)
echo "$title"
[[ "$title" == 'WM_NAME(STRING) = "Tulka"' ]] || fail "the window's title is not Tulka"
class=$(xprop -id "$GAME_WINDOW" WM_CLASS)
echo "$class"
[[ "$class" == 'WM_CLASS(STRING) = "tulka", "Tulka"' ]] || fail "the window's class is not tulka/Tulka"

# Both pictures on one background, the desktop icon's half-covered pixels
# shown whole and the rest not, as an icon with a one-bit mask shows them.
"$WINDOW_ICON" "$GAME_WINDOW" "$E2E_TMP/window_icon.pam" || fail "the window's icon cannot be read"
flat=(-background '#FF00FF' -alpha background -flatten -depth 8)
convert "$E2E_TMP/window_icon.pam" "${flat[@]}" "$E2E_TMP/window_icon.png"
convert "$DESKTOP_ICON" -channel A -threshold 50% +channel "${flat[@]}" "$E2E_TMP/desktop_icon.png"
size=$(identify -format '%wx%h' "$E2E_TMP/window_icon.png")
[[ "$size" == "$(identify -format '%wx%h' "$E2E_TMP/desktop_icon.png")" ]] ||
  fail "the window's icon is $size, not the desktop icon's size"
differing=$(compare -metric AE "$E2E_TMP/window_icon.png" "$E2E_TMP/desktop_icon.png" null: 2>&1 || true)
echo "window icon $size, pixels that differ from the desktop icon: $differing"
[[ "$differing" == 0 ]] || fail "the window's icon is not the game's picture"
echo PASS
