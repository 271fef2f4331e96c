#!/usr/bin/env bash
# The game's timer counts 100 ticks a second over ten seconds: the program
# given (timer_rate) measures it in a window on a display of its own.
source "$(dirname "$0")/../e2e/lib.sh"
PROGRAM=$1
e2e_begin
mkdir -p "$E2E_TMP/run"
cd "$E2E_TMP/run" || fail "no scratch folder"
"${E2E_RUNNER_WORDS[@]}" "$PROGRAM" >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr" || fail "$(cat "$E2E_TMP/stdout")"
echo "ok: $(tr -d '\r' <"$E2E_TMP/stdout")"
echo PASS
