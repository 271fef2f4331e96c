#!/usr/bin/env bash
# The Windows build's figures beside the Linux build's, from one run: the
# program's size, the time from start to the first title frame, and the CPU
# use over 10 s on the title screen and in a fresh game, each in a window on
# a private Xvfb display at depth 24 with the flat test pack. Wine runs in a
# prefix made for the run (GDI renderer), removed afterwards.
# Usage: tools/bench_windows.sh [LINUX_GAME]
#   after tests/windows/run.sh has built build-windows/; LINUX_GAME defaults
#   to build/tulka, which the test command builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-windows
linux_game=${1:-$root/build/tulka}
MEASURE_S=10
flat_pack=$build/game/tests/flat/Tulka.dat
[[ -f "$flat_pack" && -f "$build/game/tulka.exe" && -x "$linux_game" ]] || {
  echo "bench_windows.sh: run tests/windows/run.sh, and build $linux_game, first" >&2
  exit 1
}
source "$root/tests/e2e/lib.sh"
prefix=$(mktemp -d /tmp/tulka-wine.XXXXXX)
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
remove_prefix() {
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
E2E_AT_EXIT+=(remove_prefix)
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Direct3D' /v renderer /t REG_SZ /d gdi /f >/dev/null 2>&1
wineserver -w

# CPU seconds of the game's session (the game and, under Wine, its loader).
session_cpu_ticks() {
  local total=0 stat fields
  for stat in /proc/[0-9]*/stat; do
    fields=$(cat "$stat" 2>/dev/null) || continue
    # After the command's closing parenthesis: state is field 3, session 6,
    # utime 14, stime 15.
    read -r -a fields <<<"${fields##*) }"
    [[ "${fields[3]}" == "$GAME_PID" ]] || continue
    total=$((total + fields[11] + fields[12]))
  done
  echo "$total"
}
cpu_percent() {  # over MEASURE_S seconds of whatever the game is doing
  local before after
  before=$(session_cpu_ticks)
  sleep "$MEASURE_S"
  after=$(session_cpu_ticks)
  echo $(((after - before) * 100 / $(getconf CLK_TCK) / MEASURE_S))
}

measure() {  # measure NAME PROGRAM RUNNER
  local name=$1 start_ns title_ms title_cpu play_cpu
  TULKA=$2 E2E_RUNNER=$3 E2E_RUNNER_WORDS=()
  [[ -z "$3" ]] || E2E_RUNNER_WORDS=("$3")
  e2e_begin
  mkdir -p "$E2E_TMP/run"
  cp "$flat_pack" "$E2E_TMP/run/Tulka.dat"
  start_ns=$(date +%s%N)
  start_game
  wait_for_window 20
  wait_for_title 20
  title_ms=$((($(date +%s%N) - start_ns) / 1000000))
  title_cpu=$(cpu_percent)
  TITLES_SEEN=0
  leave_title
  play_cpu=$(cpu_percent)
  stop_game
  e2e_cleanup
  printf '| %s | %s KiB | %s ms | %s %% | %s %% |\n' "$name" $(($(stat -c %s "$2") / 1024)) "$title_ms" \
    "$title_cpu" "$play_cpu"
}

echo "| Build | Program | Start to first title frame | CPU, title screen | CPU, fresh game |"
echo "|---|---|---|---|---|"
measure "Linux (native)" "$linux_game" ""
measure "Windows (Wine 8, GDI)" "$build/game/tulka.exe" wine
