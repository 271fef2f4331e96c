#!/usr/bin/env bash
# Under a real window manager, a close request on the title screen, during a
# game and on the game-over screen, and Alt+F4 during a game, end the game
# within a second, exit 0, with the pack and the picture buffer released
# before the library stops.
# Under Wine, Alt+F4 without a window manager too, where no manager takes
# the keys and the library's keyboard driver turns them into the close
# request itself: on the title and in play, again and again, since the
# close was once lost in 2 tries of 12.
# e2e: alone, since it times each close against a limit of a second.
source "$(dirname "$0")/lib.sh"
TULKA=$1 FLAT_PACK=$3
CLOSE_LIMIT_MS=1000
e2e_begin
mkdir "$E2E_TMP/run"
cp "$FLAT_PACK" "$E2E_TMP/run/Tulka.dat"

start_window_manager

# The game runs under ltrace, which records its calls that release things;
# a game run through E2E_RUNNER (Wine) is not traced. The last close comes
# from Alt+F4, which the window manager turns into the same request.
for screen in title play game_over alt_f4; do
  if [[ -n "${E2E_RUNNER:-}" ]]; then
    mkdir -p "$E2E_TMP/run"
    start_game
    wait_for_window 20
  else
    start_traced_game
  fi
  if [[ "$screen" == alt_f4 ]]; then
    reach_screen play
    xdotool windowactivate --sync "$GAME_WINDOW"
  else
    reach_screen "$screen"
  fi
  start=$(date +%s%N)
  if [[ "$screen" == alt_f4 ]]; then
    xdotool key alt+F4
  else
    wmctrl -i -c "$GAME_WINDOW"
  fi
  wait_for_exit 5
  status=$EXIT_STATUS
  elapsed_ms=$((($(date +%s%N) - start) / 1000000))
  [[ "$status" == 0 ]] || fail "$screen: exit status $status, expected 0"
  ((elapsed_ms <= CLOSE_LIMIT_MS)) || fail "$screen: the game took $elapsed_ms ms to close"
  if [[ -n "${E2E_RUNNER:-}" ]]; then
    echo "ok: $screen closed in $elapsed_ms ms, exit 0"
    continue
  fi
  read_releases
  [[ "$RELEASED" == "unload_datafile destroy_bitmap allegro_exit "* ]] ||
    fail "$screen: released in the order '$RELEASED'"
  echo "ok: $screen closed in $elapsed_ms ms, exit 0, released: $RELEASED"
done

if [[ -n "${E2E_RUNNER:-}" ]]; then
  stop_window_manager
  # 17 closes: a fault that loses 2 closes in 12 passes all of them in
  # (10/12)^17 = 4.5 % of runs.
  ALT_F4_TRIES=17
  # Without a window manager every exit of a Wine program takes 2 s more:
  # Wine holds the library's last move of the window (back to where it was
  # created) that long, as it does after a press of Q.
  WINE_ALONE_CLOSE_LIMIT_MS=6000
  times=()
  for ((try = 1; try <= ALT_F4_TRIES; try++)); do
    screen=title
    ((try % 2 == 0)) && screen=play
    start_game
    wait_for_window 20
    reach_screen "$screen"
    # Keys go to the window under the pointer.
    point_at 200 200
    start=$(date +%s%N)
    xdotool key alt+F4
    wait_for_exit $((WINE_ALONE_CLOSE_LIMIT_MS / 1000 + 5))
    elapsed_ms=$((($(date +%s%N) - start) / 1000000))
    [[ "$EXIT_STATUS" == 0 ]] || fail "Alt+F4 without a window manager, try $try ($screen): exit status $EXIT_STATUS"
    ((elapsed_ms <= WINE_ALONE_CLOSE_LIMIT_MS)) ||
      fail "Alt+F4 without a window manager, try $try ($screen): the game took $elapsed_ms ms to close"
    times+=("$elapsed_ms")
  done
  echo "ok: Alt+F4 without a window manager closed the game $ALT_F4_TRIES times of $ALT_F4_TRIES," \
    "on the title and in play, exit 0, in ${times[*]} ms"
fi
echo PASS
