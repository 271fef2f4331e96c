#!/usr/bin/env bash
# The desktop can tell the game's window from any other program's on the same
# library: its title, its WM_CLASS (which the desktop entry's StartupWMClass
# names) and its icons, which show the same picture as the desktop icons of
# the same sizes rather than the library's own: the one-bit-masked icon of
# WM_HINTS, and the full-colour ones of _NET_WM_ICON. WINDOW_ICON (the reader)
# and DESKTOP_ICONS (the folder of tulka-SIZE.png) come from ctest.
source "$(dirname "$0")/lib.sh"
TULKA=$1 FLAT_PACK=$3
: "${WINDOW_ICON:?the icon reader}" "${DESKTOP_ICONS:?the folder of the desktop icons}"
# The sizes task bars and window lists draw.
FULL_COLOUR_SIZES="16x16 32x32 48x48"

# How many pixels of two raw RGBA files differ in any channel, alpha
# included: cmp lists the differing bytes in order, four to a pixel.
pixels_differing() {
  local offset rest pixel last=-1 count=0
  while read -r offset rest; do
    pixel=$(((offset - 1) / 4))
    if ((pixel != last)); then
      last=$pixel
      count=$((count + 1))
    fi
  done < <(cmp -l "$1" "$2" 2>/dev/null || true)
  echo "$count"
}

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
"$WINDOW_ICON" hints "$GAME_WINDOW" "$E2E_TMP/window_icon.pam" || fail "the window's icon cannot be read"
flat=(-background '#FF00FF' -alpha background -flatten -depth 8)
convert "$E2E_TMP/window_icon.pam" "${flat[@]}" "$E2E_TMP/window_icon.png"
convert "$DESKTOP_ICONS/tulka-48.png" -channel A -threshold 50% +channel "${flat[@]}" "$E2E_TMP/desktop_icon.png"
size=$(identify -format '%wx%h' "$E2E_TMP/window_icon.png")
[[ "$size" == "$(identify -format '%wx%h' "$E2E_TMP/desktop_icon.png")" ]] ||
  fail "the window's icon is $size, not the desktop icon's size"
differing=$(compare -metric AE "$E2E_TMP/window_icon.png" "$E2E_TMP/desktop_icon.png" null: 2>&1 || true)
echo "window icon $size, pixels that differ from the desktop icon: $differing"
[[ "$differing" == 0 ]] || fail "the window's icon is not the game's picture"

# The full-colour icons, byte for byte the desktop icons of the same sizes.
mkdir "$E2E_TMP/full_colour"
listed=$("$WINDOW_ICON" net-wm "$GAME_WINDOW" "$E2E_TMP/full_colour") || fail "the window's full-colour icon cannot be read"
sizes=${listed//$'\n'/ }
echo "full-colour icon sizes: $sizes"
[[ "$sizes" == "$FULL_COLOUR_SIZES" ]] || fail "the full-colour icon offers $sizes, not $FULL_COLOUR_SIZES"
for size in $sizes; do
  desktop=$DESKTOP_ICONS/tulka-${size%x*}.png
  [[ "$(identify -format '%wx%h' "$desktop")" == "$size" ]] || fail "$desktop is not $size"
  convert "$E2E_TMP/full_colour/$size.pam" -depth 8 "rgba:$E2E_TMP/window.rgba"
  convert "$desktop" -depth 8 "rgba:$E2E_TMP/desktop.rgba"
  differing=$(pixels_differing "$E2E_TMP/window.rgba" "$E2E_TMP/desktop.rgba")
  echo "full-colour icon $size, pixels that differ from the desktop icon: $differing"
  [[ "$differing" == 0 ]] || fail "the window's $size full-colour icon is not the desktop icon"
done
echo PASS
