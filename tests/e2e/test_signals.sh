#!/usr/bin/env bash
# SIGINT, SIGTERM and SIGHUP on the title screen, in play and on the
# game-over screen end the game in order within a second, as the close button does: the pack, the picture
# buffer, then the library; and the game then dies of the signal, so that
# whoever started it learns why. No message from the library's own handler.
# A signal while a message box holds the game ends it at once.
# On the same three screens, a crash signal (SIGSEGV, SIGFPE, SIGILL,
# SIGABRT, SIGQUIT, and SIGBUS, which the library never took) ends the game
# by itself, at once, with no word from the library: the default action, so
# a crash report points at the fault.
# e2e: alone, since it times each signal's end against a limit of a second.
source "$(dirname "$0")/lib.sh"
TULKA=$1 FLAT_PACK=$3
END_LIMIT_MS=1000
# The test looks for the signal, not for a core file.
ulimit -c 0
# AddressSanitizer takes SIGBUS for a report of its own where nothing else
# has taken it; here the signal itself is looked for.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_sigbus=0"
e2e_begin
mkdir "$E2E_TMP/run"
cp "$FLAT_PACK" "$E2E_TMP/run/Tulka.dat"

# send_and_expect WHAT SIGNAL PID: the signal to PID, then the end of the game.
send_and_expect() {
  local what=$1 signal=$2 pid=$3 expected
  expected=$((128 + $(kill -l "$signal")))
  SIGNAL_SENT_NS=$(date +%s%N)
  kill -s "$signal" "$pid"
  wait_for_end_within 5
  [[ -n "$EXIT_STATUS" ]] || fail "$what: still running $ELAPSED_MS ms after SIG$signal"
  [[ "$EXIT_STATUS" == "$expected" ]] || fail "$what: exit status $EXIT_STATUS after SIG$signal, expected $expected"
  ((ELAPSED_MS <= END_LIMIT_MS)) || fail "$what: SIG$signal took $ELAPSED_MS ms to end the game"
  if grep -q "Shutting down Allegro" "$E2E_TMP/stderr"; then
    fail "$what: the library's own handler ran: $(cat "$E2E_TMP/stderr")"
  fi
  printf '| %-11s | SIG%-4s | %3s | %4s ms |\n' "$what" "$signal" "$EXIT_STATUS" "$ELAPSED_MS"
}

echo "| screen      | signal  | exit | time to end |"
for screen in title play game_over; do
  for signal in INT TERM HUP SEGV FPE ILL ABRT QUIT BUS; do
    start_game
    wait_for_window 20
    reach_screen "$screen"
    send_and_expect "$screen" "$signal" "$GAME_PID"
  done
done

# SIGTERM at moments spread over start-up: before the library starts,
# while it starts and opens the window, and just after the window appears.
# Each ends the game by SIGTERM (a signal held back meanwhile then ends it
# in order), never through the library's own handler, whose shutdown from
# inside the handler ended a half-started game by SIGABRT.
STARTUP_END_LIMIT_MS=3000
start_game
start_ns=$(date +%s%N)
wait_for_window 20
window_ms=$((($(date +%s%N) - start_ns) / 1000000))
stop_game
echo "the window appeared $window_ms ms after the start"
echo "| SIGTERM after | exit | time to end |"
for moment_ms in 0 5 10 20 35 50 75 100 150 200 300 500 800 window; do
  start_game
  if [[ "$moment_ms" == window ]]; then
    wait_for_window 20
  else
    sleep "$(printf '0.%03d' "$moment_ms")"
  fi
  SIGNAL_SENT_NS=$(date +%s%N)
  kill -s TERM "$GAME_PID"
  wait_for_end_within 10
  what="SIGTERM $moment_ms ms into start-up"
  [[ -n "$EXIT_STATUS" ]] || fail "$what: still running $ELAPSED_MS ms after it"
  [[ "$EXIT_STATUS" == 143 ]] || fail "$what: exit status $EXIT_STATUS, expected 143: $(cat "$E2E_TMP/stderr")"
  if grep -q "Shutting down Allegro" "$E2E_TMP/stderr"; then
    fail "$what: the library's own handler ran: $(cat "$E2E_TMP/stderr")"
  fi
  ((ELAPSED_MS <= STARTUP_END_LIMIT_MS)) || fail "$what: took $ELAPSED_MS ms to end the game"
  printf '| %13s | %4s | %6s ms |\n' "$moment_ms" "$EXIT_STATUS" "$ELAPSED_MS"
done

# The message box of a missing pack blocks the game's loops.
rm "$E2E_TMP/run/Tulka.dat"
start_game
deadline=$((SECONDS + 10))
until pgrep -s "$GAME_PID" -x xmessage >/dev/null; do
  ((SECONDS < deadline)) || fail "no message box for the missing pack"
  sleep 0.05
done
send_and_expect "message box" TERM "$GAME_PID"
cp "$FLAT_PACK" "$E2E_TMP/run/Tulka.dat"

# The order of the releases, seen by ltrace, on a signal in play.
start_traced_game
leave_title 20
game=$(pgrep -P "$GAME_PID" -x tulka || true)
[[ -n "$game" ]] || fail "the traced game has no process of its own"
SIGNAL_SENT_NS=$(date +%s%N)
kill -s TERM "$game"
wait_for_end_within 10
read_releases
[[ "$RELEASED" == "unload_datafile destroy_bitmap allegro_exit "*"killed by SIGTERM " ]] ||
  fail "on SIGTERM in play: released in the order '$RELEASED'"
echo "ok: on SIGTERM in play: $RELEASED"
echo PASS
