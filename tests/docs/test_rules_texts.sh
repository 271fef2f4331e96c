#!/usr/bin/env bash
# The texts a player reads tell the game's rules alike: each states the
# rules it speaks of as the game plays them, whatever its words for the
# input (mouse and keys, or touch), and none says what the game does not do.
# Usage: tests/docs/test_rules_texts.sh SOURCE_DIR
set -euo pipefail
cd "${1:?the source folder}"

# The rules, as words that must stand in a text (lines joined).
BURST_NEEDS='charge is above 10'
SHOT_IS_SPENT='first marcher it touches'
ESC_ENDS='Esc'
# The same in the capitals of the pictures' words, for each input.
PICTURE_BURST_NEEDS='ONCE THE CHARGE PASSES 10'
PICTURE_ESC_ENDS='ESC ENDS THE GAME'
PICTURE_END_GAME_ENDS='END GAME, BELOW, ENDS THE GAME'
# What no text may say, in small letters or capitals: a burst's shot is
# spent by its first kill, and a burst needs more than 10.
WRONG='every marcher (they|it) touch|charge (is|reaches) (at least )?10[^0-9]|10 or more'

# file, then the rules it must state.
TEXTS=(
  "README.md|$BURST_NEEDS|$SHOT_IS_SPENT|$ESC_ENDS"
  "packaging/tulka.6.in|$BURST_NEEDS|$SHOT_IS_SPENT|$ESC_ENDS"
  "packaging/io.tulka.Tulka.metainfo.xml.in|$BURST_NEEDS|$SHOT_IS_SPENT"
  "packaging/windows/README.txt|$BURST_NEEDS|$SHOT_IS_SPENT|$ESC_ENDS"
  "packaging/web/README.txt|$BURST_NEEDS|$SHOT_IS_SPENT|$ESC_ENDS"
  "packaging/web/page.js|$BURST_NEEDS|$ESC_ENDS"
  "assets/pictures/words_mouse.txt|$PICTURE_BURST_NEEDS|$PICTURE_ESC_ENDS"
  "assets/pictures/words_touch.txt|$PICTURE_BURST_NEEDS|$PICTURE_END_GAME_ENDS"
)

failed=0
for row in "${TEXTS[@]}"; do
  IFS='|' read -r -a rules <<<"$row"
  file=${rules[0]}
  text=$(tr -s '[:space:]' ' ' <"$file")
  for rule in "${rules[@]:1}"; do
    if [[ "$text" != *"$rule"* ]]; then
      echo "FAIL $file: does not say \"$rule\""
      failed=1
    fi
  done
  if wrong=$(grep -i -o -E "$WRONG" <<<"$text"); then
    echo "FAIL $file: says \"$wrong\""
    failed=1
  fi
done
((failed == 0)) && echo "ok: ${#TEXTS[@]} texts tell the rules alike"
exit "$failed"
