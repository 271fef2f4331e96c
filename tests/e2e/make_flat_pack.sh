#!/usr/bin/env bash
# Builds a pack of flat colours for the end-to-end tests, so that one pixel
# of a screenshot tells which picture, cell or state was drawn there. The
# build hands it the colours of flat_colours.txt and the game's own layout
# constants (FIELD_SIZE, MARCHER_W, ...); the pictures are packed in the
# order and under the names of the game's own pack list, assets/pack.txt, as
# the game's pack is.
# Usage: make_flat_pack.sh OUTPUT.dat name=R,G,B... NAME=NUMBER...
set -euo pipefail
out=$(realpath -m "$1")
shift
declare -A FLAT GAME
for word in "$@"; do
  if [[ "$word" =~ ^([A-Z0-9_]+)=([0-9]+)$ ]]; then
    GAME[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
  else
    FLAT[${word%%=*}]=${word#*=}
  fi
done
# The constants the pictures are drawn by.
for name in WINDOW_H FIELD_SIZE OVERLAY_W OVERLAY_H POINTER_SIZE POINTER_HOT_SPOT PANEL_W PANEL_H DIGIT_W DIGIT_H \
  BUTTON_W BUTTON_H MARCHER_W MARCHER_H MARCHER_FRAMES MARCHER_KINDS; do
  [[ -n "${GAME[$name]:-}" ]] || { echo "make_flat_pack.sh: the build gave no $name" >&2; exit 1; }
  declare "$name=${GAME[$name]}"
done
# Frames of the flat overlay sheet: more than the game draws.
OVERLAY_FRAMES=9
DIGITS=10
pack_list="$(dirname "$0")/../../assets/pack.txt"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mask='rgb(255,0,255)'

picture() {  # picture STEM: where to write the picture of the entry PIC_STEM or SHEET_STEM
  local name
  name=$(grep -E -x "(PIC|SHEET)_${1^^}" "$pack_list") || {
    echo "make_flat_pack.sh: $pack_list names no $1 picture" >&2
    return 1
  }
  echo "BMP3:$dir/${name,,}.bmp"
}

flat() {  # flat STEM W H: a picture wholly in the colour of the same name
  local path
  path=$(picture "$1")
  convert -size "$2x$3" "xc:rgb(${FLAT[$1]})" -type TrueColor "$path"
}

flat field "$FIELD_SIZE" "$FIELD_SIZE"
flat overlay $((OVERLAY_FRAMES * OVERLAY_W)) "$OVERLAY_H"
# The pointer: a 4 x 4 dot around its hot spot, the rest transparent.
path=$(picture pointer)
convert -size "${POINTER_SIZE}x$POINTER_SIZE" "xc:$mask" -fill "rgb(${FLAT[pointer]})" \
  -draw "rectangle $((POINTER_HOT_SPOT - 1)),$((POINTER_HOT_SPOT - 1)) $((POINTER_HOT_SPOT + 2)),$((POINTER_HOT_SPOT + 2))" \
  -type TrueColor "$path"
flat game_over "$FIELD_SIZE" "$WINDOW_H"
flat panel "$PANEL_W" "$PANEL_H"
flat title "$FIELD_SIZE" "$WINDOW_H"
# Each digit on a cell with a transparent frame of three pixels.
args=()
for d in $(seq 0 $((DIGITS - 1))); do
  args+=(-fill "rgb(${FLAT[digit_$d]})" -draw "rectangle $((DIGIT_W * d + 3)),3 $((DIGIT_W * (d + 1) - 4)),$((DIGIT_H - 4))")
done
path=$(picture digits)
convert -size "$((DIGITS * DIGIT_W))x$DIGIT_H" "xc:$mask" "${args[@]}" -type TrueColor "$path"
# Buttons: normal look on top, lit look below.
for button in again quit; do
  path=$(picture "button_$button")
  convert -size "${BUTTON_W}x$((2 * BUTTON_H))" "xc:rgb(${FLAT[$button]})" -fill "rgb(${FLAT[${button}_lit]})" \
    -draw "rectangle 0,$BUTTON_H $((BUTTON_W - 1)),$((2 * BUTTON_H - 1))" -type TrueColor "$path"
done
# Marchers: one colour per kind row.
path=$(picture marcher)
args=()
for kind in $(seq 1 $((MARCHER_KINDS - 1))); do
  args+=(-fill "rgb(${FLAT[marcher_$kind]})"
    -draw "rectangle 0,$((kind * MARCHER_H)) $((MARCHER_FRAMES * MARCHER_W - 1)),$(((kind + 1) * MARCHER_H - 1))")
done
convert -size "$((MARCHER_FRAMES * MARCHER_W))x$((MARCHER_KINDS * MARCHER_H))" "xc:rgb(${FLAT[marcher_0]})" \
  "${args[@]}" -type TrueColor "$path"

mapfile -t names < <(grep -v -e '^#' -e '^$' "$pack_list")
files=("${names[@],,}")
files=("${files[@]/%/.bmp}")
for file in "${files[@]}"; do
  [[ -f "$dir/$file" ]] || { echo "make_flat_pack.sh: no picture made for $file" >&2; exit 1; }
done
rm -f "$out"
(cd "$dir" && dat -n0 -s1 -bpp 32 -t BMP -a "$out" "${files[@]}" >/dev/null)
