#!/usr/bin/env bash
# Builds the asset pack fuzzer with clang, replays the kept regression cases,
# then fuzzes for the given number of seconds (default 60).
# Usage: tools/fuzz.sh [SECONDS | --build-only]
# FUZZ_MAX_LEN bounds the inputs (default 32768 bytes: the shipped pack's
# seeds are cut there, which keeps some ten thousand runs a second).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
bash "$root/tools/setup.sh" test
build="$root/build-fuzz"
cmake -S "$root" --preset fuzz >/dev/null
(cd "$root" && cmake --build --preset fuzz -j "$(nproc)")
fuzzer="$build/tests/fuzz/fuzz_pack"
[[ "$seconds" != --build-only ]] || exit 0

bash "$root/tests/fuzz/make_seeds.sh" "$build/seeds" "$build/Tulka.dat"
regressions="$root/tests/fuzz/regressions"
kept=("$regressions"/*)
if [[ -e "${kept[0]}" ]]; then
  echo "== replaying ${#kept[@]} kept cases"
  "$fuzzer" "${kept[@]}"
fi

echo "== fuzzing for $seconds s"
mkdir -p "$build/corpus"
ASAN_OPTIONS=detect_leaks=1 "$fuzzer" -max_total_time="$seconds" -max_len="${FUZZ_MAX_LEN:-32768}" -print_final_stats=1 \
  -artifact_prefix="$build/" "$build/corpus" "$build/seeds"
