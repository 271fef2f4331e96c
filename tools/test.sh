#!/usr/bin/env bash
# Builds everything and runs every test, each once, on the build where it
# finds faults:
#   plain   the plain build (build/, preset dev): the game, the benchmarks,
#           the tools and the test programs, compiled with warnings as
#           errors; the end-to-end tests whose measure a sanitizer would
#           falsify (labelled plain_build: the allocation count, the soak's
#           memory, the clicks through a Wayland compositor);
#   asan    the build with AddressSanitizer and UndefinedBehaviorSanitizer
#           (build-asan/): every unit test and every other end-to-end test;
#   tsan    ThreadSanitizer (build-tsan/): the unit tests that run a second
#           thread against the game's state;
#   lint    the format, shellcheck, clang-tidy and cppcheck;
#   fuzz    the asset pack fuzzer, for 60 seconds;
#   deb     the .deb: two builds compared, lintian, install, hardening, the
#           start from the desktop entry, Debian's own package test;
#   windows the Windows build: the zip, the exe's headers, and under Wine the
#           unit tests and end-to-end tests (tests/windows/run.sh);
#   web     the browser build: the zip, and the game, the timer and the
#           simulation's tables in Chromium, Firefox and WebKit (tests/web/run.sh).
#
# Tests run at the normal priority, one stage of tests at a time. Builds that
# are not waited for run beside them at nice 19 (stopped while the tests
# that must run alone run, and the Windows tests), and the static checks, the
# longest, at the lowest priority there is (SCHED_IDLE: only on a core that
# nothing else wants), so that the cores never idle while a test waits on its
# display, a build needed next goes before the static checks, and neither
# takes time from a test. The end-to-end tests run three at a time (one a
# core and one more), each on a display of its own; those that need the
# game to answer within a bound (a second to close, a fifth of a second to
# take a click aimed at a falling marcher) run alone (the "# e2e:" lines of
# tests/e2e/).
#
# Each stage writes a log in a scratch folder; the console shows when each
# starts and ends. If a stage fails, the script prints its log, names the
# stage and the tests that failed, prints "all: N passed, M failed", removes
# its scratch folder and exits non-zero. On success it prints each stage's
# time and CPU time, then "all: N passed, 0 failed" as the last line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
passed=0
failed=0
wine_reruns=0
step="setting up the tools"
failures=""
scratch=$(mktemp -d /tmp/tulka-test.XXXXXX)
started=$SECONDS

declare -A STAGE_PID=() STAGE_BEGAN=()
STAGE_TIMES=()

finish() {
  local status=$? name
  for name in "${!STAGE_PID[@]}"; do
    kill -- "-${STAGE_PID[$name]}" 2>/dev/null || kill "${STAGE_PID[$name]}" 2>/dev/null || true
    pkill -CONT -s "${STAGE_PID[$name]}" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$scratch"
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

# Below the tests: nice 19; below that, SCHED_IDLE, or nice 19 too where a
# container refuses it.
low=(nice -n 19)
if chrt --idle 0 true 2>/dev/null; then
  lowest=(chrt --idle 0)
else
  lowest=("${low[@]}")
fi

# stage NAME [--low|--lowest] COMMAND...: runs a stage in the background, in
# a session of its own, its output in $scratch/NAME.log and its wall and CPU
# seconds in $scratch/NAME.time.
stage() {
  local name=$1 priority=()
  shift
  case $1 in
    --low) priority=("${low[@]}") && shift ;;
    --lowest) priority=("${lowest[@]}") && shift ;;
  esac
  echo "== $name: started at $((SECONDS - started)) s"
  STAGE_BEGAN[$name]=$SECONDS
  # A session of its own is a scheduling group of its own where the kernel
  # groups by session (autogroup), and shares the cores with ours as an
  # equal whatever its processes' priority: the group itself goes below.
  local group_nice=0
  ((${#priority[@]} == 0)) || group_nice=19
  # shellcheck disable=SC2016 # expanded by the inner shell
  setsid "${priority[@]}" bash -c '{ echo "$1" >/proc/self/autogroup; } 2>/dev/null; shift
    TIMEFORMAT="%R %U %S"; { time "$@" >"$0.log" 2>&1; } 2>"$0.time"' \
    "$scratch/$name" "$group_nice" "$@" &
  STAGE_PID[$name]=$!
}

# await NAME: waits for a stage; counts the tests it passed, or fails the
# run with its log. A stage waited for no longer keeps below the tests:
# its processes go back to the normal priority, where the system allows it,
# and so do those they start.
await() {
  local name=$1 status=0 user system pid
  step=$name
  for pid in $(pgrep -s "${STAGE_PID[$name]}" || true); do
    chrt --other -p 0 "$pid" 2>/dev/null || true
    renice -n 0 -p "$pid" >/dev/null 2>&1 || true
    { echo 0 >"/proc/$pid/autogroup"; } 2>/dev/null || true
  done
  wait "${STAGE_PID[$name]}" || status=$?
  unset "STAGE_PID[$name]"
  count_tests "$name"
  if ((status != 0)); then
    echo "---- the end of $name's log:" >&2
    tail -n 300 "$scratch/$name.log" >&2
    exit "$status"
  fi
  read -r _ user system <"$scratch/$name.time"
  STAGE_TIMES+=("$(printf '| %-14s | %5d | %5.0f |' "$name" "$((SECONDS - STAGE_BEGAN[$name]))" \
    "$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')")")
  echo "== $name: done at $((SECONDS - started)) s"
}

# hold_stages STOP|CONT: stops every stage running in the background, or
# lets them go on: the tests that must run alone have the cores to
# themselves, as a game's answer within a second needs them.
hold_stages() {
  local name
  for name in "${!STAGE_PID[@]}"; do
    pkill "-$1" -s "${STAGE_PID[$name]}" 2>/dev/null || true
  done
}

# run NAME [--low|--lowest] COMMAND...: a stage waited for at once.
run() {
  stage "$@"
  await "$1"
}

# The tests a stage ran, from its log: ctest's "100% tests passed, 0 tests
# failed out of 34" (or "94% tests passed, 2 tests failed out of 34", with
# the failed ones listed after it), and the Windows tests' "windows: 14
# passed, 0 failed".
count_tests() {
  local log=$scratch/$1.log counts passed_here failed_here total
  counts=$(sed -n 's/.* tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$log")
  if [[ -n "$counts" ]]; then
    read -r failed_here total <<<"$counts"
    passed=$((passed + total - failed_here))
    failed=$((failed + failed_here))
    failures=$(sed -n '/^The following tests FAILED:/,/^[^[:space:]]/{/^[[:space:]]/p}' "$log")
    grep -E 'tests passed' "$log"
  elif grep -q '^windows: [0-9]* passed' "$log"; then
    passed=$((passed + $(sed -n 's/^windows: \([0-9]*\) passed.*/\1/p' "$log")))
    wine_reruns=$(sed -n 's/^windows: .*, \([0-9]*\) run again after .*/\1/p' "$log")
  elif grep -q '^web: [0-9]* passed' "$log"; then
    read -r passed_here failed_here < <(sed -n 's/^web: \([0-9]*\) passed, \([0-9]*\) failed\(, [0-9]* skipped\)\{0,1\}$/\1 \2/p' "$log")
    passed=$((passed + passed_here))
    failed=$((failed + failed_here))
    failures=$(grep '^FAIL ' "$log" | cut -c 1-160 || true)
  fi
}

# configure PRESET; build PRESET [TARGET...], configured first unless it is
# build/, which the static checks read meanwhile.
configure() {
  cmake -S "$root" --preset "$1" >/dev/null
}
build() {
  local preset=$1
  shift
  local targets=()
  (($# == 0)) || targets=(--target "$@")
  [[ "$preset" == dev ]] || configure "$preset"
  (cd "$root" && cmake --build --preset "$preset" -j "$jobs" "${targets[@]}")
}
# The tests of a preset: ctest's arguments after the preset's name.
tests() {
  local preset=$1
  shift
  (cd "$root" && ctest --preset "$preset" "$@")
}
export -f configure build tests
export root jobs

bash "$root/tools/setup.sh" test

# The static checks read build/'s compile commands, which configuring writes;
# they take the longest, and fill every idle moment from here on.
step="configuring build/"
configure dev
stage lint --lowest bash "$root/tools/lint.sh" --configured

# The plain build: what its end-to-end tests run, and what no other build
# compiles (the benchmarks, the mock-up tool); its unit tests are compiled
# and run by the sanitizer build, and compiled again by the Windows build.
# Its tests run beside the sanitizer build.
run plain-build build dev tulka flat_pack screen_probe frame_allocations benchmarks mock_screens
stage plain-tests tests dev -L plain_build -LE alone -j "$jobs"
run asan-build build asan

# While the sanitizer build's tests run, the other builds go on below them.
# The Windows build takes the plain build's pack, icons and screen probe
# (TULKA_WINDOWS_HOST), as the Linux build's pack is the one it must equal.
stage tsan-build --low build tsan
stage fuzz-build --low build fuzz
# Installing the package needs root or sudo.
deb_as=()
if ((EUID != 0)); then
  deb_as=(sudo SCREEN_PROBE="$root/build/tests/screen/screen_probe")
  sudo -n true 2>/dev/null || deb_as=(skip)
fi
[[ "${deb_as[*]}" == skip ]] || stage deb-build --low bash "$root/tests/install/test_deb.sh" --build-only "$scratch/debs"
stage windows-build --low env TULKA_WINDOWS_TESTS=1 TULKA_WINDOWS_HOST="$root/build" bash "$root/tools/windows.sh"
stage web-build --low env TULKA_WEB_TESTS=1 bash "$root/tools/web.sh"
await plain-tests
# Side by side, then those that must run alone.
run asan-tests tests asan -LE 'plain_build|alone' -j "$((jobs + 1))"
hold_stages STOP
run asan-alone tests asan -L alone -LE plain_build
run plain-alone tests dev -L alone -L plain_build
hold_stages CONT

await tsan-build
run tsan-tests tests tsan
await fuzz-build
# A core of its own: no other test runs meanwhile.
run fuzz bash "$root/tools/fuzz.sh" 60
passed=$((passed + 1))

if [[ "${deb_as[*]}" == skip ]]; then
  echo "== deb: skipped: installing the package needs root or sudo"
else
  await deb-build
  run deb "${deb_as[@]}" bash "$root/tests/install/test_deb.sh" --built "$scratch/debs"
  passed=$((passed + 1))
fi

await windows-build
# Alone too: under Wine, a key or click that reaches the game as it ends can
# leave it waiting for ever in Wine's DirectInput, and a busy machine widens
# that moment (1 exit in 22 hung with a compile beside).
hold_stages STOP
run windows env TULKA_WINDOWS_HOST="$root/build" bash "$root/tests/windows/run.sh" --built "$root/build/Tulka.dat"
hold_stages CONT
cat "$scratch/windows.log"

# The browser tests last: they time the first frame and count frames, so
# only the static checks may still run beside them, on idle cores.
await web-build
run web bash "$root/tests/web/run.sh" --built
cat "$scratch/web.log"

await lint
passed=$((passed + 1))

echo "== stages: seconds from start to end, and CPU seconds (user + system)"
echo "| stage          |  wall |   CPU |"
printf '%s\n' "${STAGE_TIMES[@]}"
echo "in all: $((SECONDS - started)) s"
echo "tests run again after Wine's DirectInput hang: ${wine_reruns:-0}"
echo "all: $passed passed, 0 failed"
