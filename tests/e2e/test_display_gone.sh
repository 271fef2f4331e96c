#!/usr/bin/env bash
# The display going away, as when a desktop logs out or a compositor dies:
# alone, the game ends with status 1 and Xlib's words for a lost
# connection; with a SIGTERM arriving while the X server is being killed, it
# ends within a second every time, never hangs and never aborts. Each try
# has a display of its own.
# e2e: alone, since it times each end against a limit of a second.
source "$(dirname "$0")/lib.sh"
TULKA=$1 FLAT_PACK=$3
TRIES=${DISPLAY_GONE_TRIES:-20}
ALONE_TRIES=3
END_LIMIT_MS=1000
HANG_LIMIT_S=5
e2e_begin
mkdir "$E2E_TMP/run"
cp "$FLAT_PACK" "$E2E_TMP/run/Tulka.dat"

# try NUMBER WITH_SIGNAL: kills the display under a game on its title screen.
try() {
  local number=$1 with_signal=$2
  if [[ -n "$XVFB_PID" ]] && kill -0 "$XVFB_PID" 2>/dev/null; then
    kill "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  start_xvfb
  start_game
  wait_for_window 20
  wait_for_title 20
  SIGNAL_SENT_NS=$(date +%s%N)
  kill -s TERM "$XVFB_PID"
  if [[ "$with_signal" == yes ]]; then
    # 0 to 4 ms apart, so that the two meet at different points.
    sleep "0.00$((number % 5))"
    kill -s TERM "$GAME_PID" 2>/dev/null || true
  fi
  wait_for_end_within "$HANG_LIMIT_S"
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=""
}

hangs=0 aborts=0 slow=0 statuses=""
for number in $(seq "$TRIES"); do
  try "$number" yes
  if [[ -z "$EXIT_STATUS" ]]; then
    ((++hangs))
    continue
  fi
  statuses+=" $EXIT_STATUS"
  # 1: the lost connection was met first; 143: the signal's road ended first.
  [[ "$EXIT_STATUS" == 1 || "$EXIT_STATUS" == 143 ]] || ((++aborts))
  ((ELAPSED_MS <= END_LIMIT_MS)) || ((++slow))
done
echo "SIGTERM while the display goes: $TRIES tries, $hangs hung, $aborts other endings, $slow over $END_LIMIT_MS ms; statuses:$statuses"
((hangs == 0 && aborts == 0 && slow == 0)) || fail "the game did not always end in time"

for number in $(seq "$ALONE_TRIES"); do
  try "$number" no
  [[ "$EXIT_STATUS" == 1 ]] || fail "the display alone went: exit status '$EXIT_STATUS', expected 1"
  # Xlib's two wordings: the socket closed at the far end, or unread bytes
  # still in it when the server went (as under load).
  grep -q -e "X connection to .* broken" -e "XIO:  fatal IO error" "$E2E_TMP/stderr" ||
    fail "the display alone went: no word of the broken connection: $(cat "$E2E_TMP/stderr")"
  ((ELAPSED_MS <= END_LIMIT_MS)) || fail "the display alone went: $ELAPSED_MS ms to end"
done
echo "ok: the display alone went $ALONE_TRIES times: exit 1, X connection broken"
echo PASS
