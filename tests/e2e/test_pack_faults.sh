#!/usr/bin/env bash
# A missing, truncated or unreadable pack is reported by name, with the
# folder the game read it from (the one it was started in, not its own, in
# the system's own form) and what to do; the game ends with status 1 and no
# signal.
source "$(dirname "$0")/lib.sh"
TULKA=$1 PACK=$2
e2e_begin
mkdir "$E2E_TMP/run"
# The game's working folder as the game's system names it.
folder=$(cd "$E2E_TMP/run" && pwd -P)
# Wine shows the Unix root as drive Z:. Worked out here, not asked of
# winepath, which starts Wine anew and under load has failed to.
if [[ -n "${E2E_RUNNER:-}" ]]; then
  folder="Z:${folder//\//\\}"
fi
WAY_OUT="Start the game from the folder that holds Tulka.dat, or install the game again."

expect_refusal() {
  local what=$1 words=$2
  start_game
  dismiss_message "$words"
  local status
  wait_for_exit 10
  status=$EXIT_STATUS
  [[ "$status" == 1 ]] || fail "$what: exit status $status, expected 1"
  local said
  said=$(cat "$E2E_TMP/stderr")
  [[ "$said" == *"\"Tulka.dat\" $words"* ]] || fail "$what: stderr does not say '\"Tulka.dat\" $words'"
  [[ "$said" == *"the folder it was started in, \"$folder\"."* ]] || fail "$what: stderr does not name $folder"
  [[ "$said" == *"$WAY_OUT"* ]] || fail "$what: stderr does not say what to do"
  echo "ok: $what"
}

expect_refusal "missing pack" "is missing"

size=$(stat -c %s "$PACK")
for cut in 3 12 $((size / 2)) $((size - 1)); do
  head -c "$cut" "$PACK" >"$E2E_TMP/run/Tulka.dat"
  expect_refusal "pack cut at $cut of $size bytes" "is truncated"
done
rm "$E2E_TMP/run/Tulka.dat"
mkdir "$E2E_TMP/run/Tulka.dat"
expect_refusal "a folder named Tulka.dat" "cannot be read"
echo "folder named: $folder"
echo "PASS"
