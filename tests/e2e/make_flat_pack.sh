#!/usr/bin/env bash
# Builds a pack of flat colours for the end-to-end tests, so that one pixel
# of a screenshot tells which picture, cell or state was drawn there. The
# build hands it the colours of flat_colours.txt; the pictures are packed in
# the order and under the names of the game's own pack list, assets/pack.txt,
# as the game's pack is.
# Usage: make_flat_pack.sh OUTPUT.dat NAME=R,G,B...
set -euo pipefail
out=$(realpath -m "$1")
shift
declare -A FLAT
for colour in "$@"; do
  FLAT[${colour%%=*}]=${colour#*=}
done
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

flat field 480 480
flat overlay 468 40
# The pointer: a 4 x 4 dot around its hot spot, the rest transparent.
path=$(picture pointer)
convert -size 30x30 "xc:$mask" -fill "rgb(${FLAT[pointer]})" -draw 'rectangle 14,14,17,17' -type TrueColor "$path"
flat game_over 480 540
flat panel 480 60
flat title 480 540
# Each digit on a cell with a transparent frame.
args=()
for d in $(seq 0 9); do
  args+=(-fill "rgb(${FLAT[digit_$d]})" -draw "rectangle $((26 * d + 3)),3 $((26 * d + 22)),26")
done
path=$(picture digits)
convert -size 260x30 "xc:$mask" "${args[@]}" -type TrueColor "$path"
# Buttons: normal look on top, lit look below.
path=$(picture button_again)
convert -size 200x80 "xc:rgb(${FLAT[again]})" -fill "rgb(${FLAT[again_lit]})" -draw 'rectangle 0,40 199,79' -type TrueColor "$path"
path=$(picture button_quit)
convert -size 200x80 "xc:rgb(${FLAT[quit]})" -fill "rgb(${FLAT[quit_lit]})" -draw 'rectangle 0,40 199,79' -type TrueColor "$path"
# Marchers: one colour per kind row.
path=$(picture marcher)
convert -size 208x120 "xc:rgb(${FLAT[marcher_0]})" \
  -fill "rgb(${FLAT[marcher_1]})" -draw 'rectangle 0,30 207,59' \
  -fill "rgb(${FLAT[marcher_2]})" -draw 'rectangle 0,60 207,89' \
  -fill "rgb(${FLAT[marcher_3]})" -draw 'rectangle 0,90 207,119' -type TrueColor "$path"

mapfile -t names < <(grep -v -e '^#' -e '^$' "$pack_list")
files=("${names[@],,}")
files=("${files[@]/%/.bmp}")
for file in "${files[@]}"; do
  [[ -f "$dir/$file" ]] || { echo "make_flat_pack.sh: no picture made for $file" >&2; exit 1; }
done
rm -f "$out"
(cd "$dir" && dat -n0 -s1 -bpp 32 -t BMP -a "$out" "${files[@]}" >/dev/null)
