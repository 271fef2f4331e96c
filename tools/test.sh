#!/usr/bin/env bash
# Builds everything and runs every test:
#   1. the unit and end-to-end tests on a normal build;
#   1b. every target built again with GCC in Release, where its optimiser
#       warns of more;
#   2. the same again built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   2b. the unit tests that run threads (the tick counter, the input latch,
#       the signal handlers, the live game-over screen) built with
#       ThreadSanitizer;
#   3. the static checks (clang-tidy, cppcheck);
#   4. the asset pack fuzzer, for a bounded 60 seconds;
#   5. the .deb: two builds compared, lintian, install, hardening, start from
#      the desktop entry, remove;
#   6. the Windows build: the zip, the exe's headers, and under Wine the unit
#      tests and the end-to-end tests (tests/windows/run.sh);
#   7. the browser build: the zip, and the game, the timer and the
#      simulation's tables in Chromium and Firefox (tests/web/run.sh).
#
# On success the last line is "all: N passed, 0 failed". If a step fails, the
# script stops there, names the step and the tests that failed, prints
# "all: N passed, M failed", removes its temporary files and exits non-zero.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
passed=0
failed=0
step="setting up the tools"
failures=""
log=$(mktemp /tmp/tulka-test.XXXXXX)

finish() {
  local status=$?
  rm -f "$log"
  if ((status != 0)); then
    ((failed > 0)) || failed=1
    echo "== FAILED: $step (status $status)" >&2
    [[ -z "$failures" ]] || printf '%s\n' "$failures" >&2
    echo "all: $passed passed, $failed failed"
  fi
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

run_ctest() {  # run_ctest PRESET
  local status=0
  (cd "$root" && ctest --preset "$1") 2>&1 | tee "$log" || status=$?
  # "100% tests passed, 0 tests failed out of 34", or "94% tests passed,
  # 2 tests failed out of 34"; the failed ones are listed after it.
  local counts
  counts=$(sed -n 's/.* tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$log")
  if [[ -n "$counts" ]]; then
    local failed_here total
    read -r failed_here total <<<"$counts"
    passed=$((passed + total - failed_here))
    failed=$((failed + failed_here))
  fi
  failures=$(sed -n '/^The following tests FAILED:/,/^[^[:space:]]/{/^[[:space:]]/p}' "$log")
  ((status == 0)) || exit "$status"
}

# Configures and builds with one of the presets of CMakePresets.json.
build_preset() {  # build_preset NAME
  cmake -S "$root" --preset "$1" >/dev/null
  (cd "$root" && cmake --build --preset "$1" -j "$jobs")
}

bash "$root/tools/setup.sh" test

step="1. normal build"
echo "== $step"
build_preset dev
step="1. tests of the normal build"
run_ctest dev

step="1b. GCC Release build of every target"
echo "== $step"
build_preset release
passed=$((passed + 1))

step="2. sanitizer build"
echo "== $step"
build_preset asan
step="2. tests of the sanitizer build"
run_ctest asan

step="2b. ThreadSanitizer"
echo "== $step"
build_preset tsan
step="2b. tests of the ThreadSanitizer build"
run_ctest tsan

step="3. static checks"
echo "== $step"
bash "$root/tools/lint.sh"
passed=$((passed + 1))

step="4. fuzzing the asset pack"
echo "== $step"
bash "$root/tools/fuzz.sh" 60
passed=$((passed + 1))

step="5. the .deb"
echo "== $step"
if ((EUID == 0)); then
  bash "$root/tests/install/test_deb.sh"
  passed=$((passed + 1))
elif sudo -n true 2>/dev/null; then
  sudo bash "$root/tests/install/test_deb.sh"
  passed=$((passed + 1))
else
  echo "skipped: installing the package needs root or sudo"
fi

step="6. the Windows build under Wine"
echo "== $step"
bash "$root/tests/windows/run.sh" "$root/build/Tulka.dat" 2>&1 | tee "$log"
windows_passed=$(sed -n 's/^windows: \([0-9]*\) passed, 0 failed$/\1/p' "$log")
[[ -n "$windows_passed" ]] || exit 1
passed=$((passed + windows_passed))

step="7. the browser build in Chromium and Firefox"
echo "== $step"
web_status=0
bash "$root/tests/web/run.sh" 2>&1 | tee "$log" || web_status=$?
read -r web_passed web_failed < <(sed -n 's/^web: \([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p' "$log") || true
passed=$((passed + ${web_passed:-0}))
failed=$((failed + ${web_failed:-0}))
failures=$(grep '^FAIL ' "$log" | cut -c 1-160 || true)
((web_status == 0)) || exit "$web_status"

echo "all: $passed passed, 0 failed"
