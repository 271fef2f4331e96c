#!/usr/bin/env bash
# Measures the game against its limits on this machine and prints a table of
# every figure, each beside its limit where it has one:
#   1. the worst tick (bench/bench_tick.cpp) and the worst frame drawn at
#      32 bpp (bench/bench_frame.cpp), medians of 10 repetitions;
#   2. the allocation count of the frame, title and game-over loops;
#   3. start-up to the first title frame, and the reload from P on the
#      game-over screen to the next title frame, each beside the library
#      alone doing the same (bench/probe/bare_start.cpp), taking turns;
#   4. CPU use over ten seconds each on the title, in play and on the
#      game-over screen.
# The programs print their own rows of the table (bench/table.h); the rest
# are made here. Builds in Release into build-bench/, apart from the other
# builds, and runs the windowed parts on a private Xvfb display at depth 24.
# Writes the table to build-bench/results/summary.md. Exits 1 if a figure
# misses its limit. Timings are noisy on a busy machine: run it on a quiet one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
results=$build/results
# The test packages include libxtst-dev, through which the probes drive the game.
bash "$root/tools/setup.sh" test

echo "== building (Release) in $build"
cmake -S "$root" --preset bench >/dev/null
cmake --build "$build" -j "$(nproc)" --target tulka flat_pack frame_allocations screen_probe benchmarks >/dev/null
rm -rf "$results"
mkdir -p "$results"

TULKA=$build/tulka
PACK=$build/Tulka.dat
FLAT_PACK=$build/tests/flat/Tulka.dat
SCREEN_PROBE=$build/tests/screen/screen_probe
source "$root/tests/e2e/lib.sh"
e2e_begin

ROWS=$results/rows.md
touch "$ROWS"
MISSED=0
# Runs a program that prints rows of the table, keeping them. It fails when
# a figure of its misses the limit, which is noted; any other failure ends
# the run.
rows_of() {
  local missed_before status=0
  missed_before=$(grep -c -F '**missed**' "$ROWS" || true)
  "$@" | tee -a "$ROWS" || status=$?
  if ((status != 0)); then
    (($(grep -c -F '**missed**' "$ROWS" || true) > missed_before)) || fail "${1##*/} failed (status $status)"
    MISSED=1
  fi
}
# row FIGURE MEASURED: a row without a limit.
row() {
  echo "| $1 | $2 |  |  |  |" | tee -a "$ROWS"
}
# tenths N D: N / D with one decimal, for whole numbers N and D.
tenths() {
  local t=$((($1 * 10 + $2 / 2) / $2))
  echo "$((t / 10)).$((t % 10))"
}

echo "== benchmarks"
rows_of "$build/bench/bench_tick"
rows_of "$build/bench/bench_frame" "$PACK"

echo "== allocations per pass"
"$build/tests/frame_allocations" "$PACK" | tee "$results/allocations.txt"
pattern="^([a-z_]+): ([0-9]+) allocations in ([0-9]+) passes; the library's calls alone make ([0-9]+)"
while read -r line; do
  [[ "$line" =~ $pattern ]] || continue
  ours=${BASH_REMATCH[2]} passes=${BASH_REMATCH[3]} alone=${BASH_REMATCH[4]}
  verdict=met
  ((ours == alone)) || { verdict="**missed**"; MISSED=1; }
  echo "| heap allocations, ${BASH_REMATCH[1]} loop, $passes passes (main thread) | $ours ($((ours / passes)) a pass) | $alone (the library's own calls) |  | $verdict |" |
    tee -a "$ROWS"
done <"$results/allocations.txt"

# The game and the library alone take turns, so that load from elsewhere
# falls on both alike. Single starts fall into two bands about 13 ms apart,
# for both programs alike; 20 rounds moved the ratios by up to 0.15 from one
# run to the next.
ROUNDS=40
BARE=$build/bench/bare_start
echo "== start-up to the first title frame, $ROUNDS rounds of the game and the library alone"
mkdir -p "$E2E_TMP/run" "$E2E_TMP/flat"
cp "$PACK" "$E2E_TMP/run/Tulka.dat"
rows_of "$build/bench/first_frame" "$TULKA" "$BARE" "$E2E_TMP/run" "$ROUNDS" start 2>"$results/startup.txt"
# The flat-colour pack, as big as the shipped one, lets the probe see the
# game-over picture.
echo "== from P on the game-over screen to the next title frame, $ROUNDS rounds (flat-colour pack)"
cp "$FLAT_PACK" "$E2E_TMP/flat/Tulka.dat"
rows_of "$build/bench/first_frame" "$TULKA" "$BARE" "$E2E_TMP/flat" "$ROUNDS" reload 2>"$results/reload.txt"

# CPU use of the game, and of the X server that shows its frames, over a
# span: utime + stime (fields 14 and 15 of /proc/PID/stat), in per cent of
# one core.
CPU_SPAN=10
cpu_ticks() {
  local fields
  read -r -a fields <"/proc/$1/stat"
  echo $((fields[13] + fields[14]))
}
cpu_percent() {  # cpu_percent WHAT
  local hz game_before xvfb_before game_after xvfb_after t0 t1
  hz=$(getconf CLK_TCK)
  game_before=$(cpu_ticks "$GAME_PID")
  xvfb_before=$(cpu_ticks "$XVFB_PID")
  t0=${EPOCHREALTIME/./}
  sleep "$CPU_SPAN"
  game_after=$(cpu_ticks "$GAME_PID")
  xvfb_after=$(cpu_ticks "$XVFB_PID")
  t1=${EPOCHREALTIME/./}
  # Ticks of 1/hz s over microseconds, in per cent: ticks * 1e8 / (hz * us).
  row "CPU use over $CPU_SPAN s, $1" \
    "$(tenths $(((game_after - game_before) * 100000000)) $((hz * (t1 - t0)))) % of a core (the X server: $(tenths $(((xvfb_after - xvfb_before) * 100000000)) $((hz * (t1 - t0)))) %)"
}
peak_mib() {
  local kb
  kb=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$GAME_PID/status")
  tenths "$kb" 1024
}

echo "== CPU use, ${CPU_SPAN} s per screen (flat-colour pack, so that the probe can read the window)"
cp "$FLAT_PACK" "$E2E_TMP/run/Tulka.dat"
start_game
wait_for_window
wait_for_title
settle_pointer
point_at "${TITLE_AT[@]}"
cpu_percent "title screen (unpaced)"
hold_click 1 "${TITLE_AT[@]}"
wait_for_pixel "${FIELD_AT[@]}" "$FLAT_FIELD"
point_at 470 470
cpu_percent "play, fresh game (2 marchers)"
press_key Escape
wait_for_pixel "${SCREEN_AT[@]}" "$FLAT_GAME_OVER"
cpu_percent "game-over screen (unpaced)"
row "peak memory (VmHWM) after a whole game" "$(peak_mib) MiB"
press_key q
wait_for_exit 10

machine() {
  local model memory os
  model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
  memory=$(sed -n 's/^MemTotal:[[:space:]]*\([0-9]*\) kB/\1/p' /proc/meminfo)
  os=$(sed -n 's/^PRETTY_NAME="\(.*\)"/\1/p' /etc/os-release)
  echo "Machine: $(nproc) x $model, $(tenths "$memory" $((1024 * 1024))) GiB memory, $os, Linux $(uname -r)"
}

echo "== summary"
{
  machine
  echo
  echo "| Figure | Measured (median) | Limit | Ratio | Target |"
  echo "|---|---|---|---|---|"
  cat "$ROWS"
  if ((MISSED)); then
    echo
    echo "Missed: $(grep -F '**missed**' "$ROWS" | cut -d '|' -f 2 | sed 's/^ *//; s/ *$//' | paste -s -d ';')"
  fi
} | tee "$results/summary.md"
((MISSED == 0)) || E2E_FAIL_SAID=1
exit "$MISSED"
