#!/usr/bin/env bash
# Builds everything and runs every test, each once, on the build where it
# finds faults: installs the tools with apt, then runs the workflow preset
# "run" (CMakePresets.json), whose build step builds the plain, sanitizer
# and ThreadSanitizer builds, and whose test step is one ctest run of every
# test of every build: the unit and end-to-end tests, the static checks,
# the fuzzer, the package, the Windows build under Wine and the browser
# build in Chromium, Firefox and WebKit. tests/run/CMakeLists.txt says what
# runs beside what, and why.
# Usage: tools/test.sh [CTEST_ARGUMENT...]   (passed to the test step's
# ctest, as -R web.firefox; the build step builds all)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash tools/setup.sh test
reruns=build-windows/wine/reruns
rm -f "$reruns"
status=0
if (($# == 0)); then
  cmake --workflow --preset run || status=$?
else
  cmake --preset run >/dev/null
  cmake --build --preset run
  ctest --preset run "$@" || status=$?
fi

echo "Every test's result and output: build-run/junit.xml; the last run's log: build-run/Testing/Temporary/LastTest.log"
if [[ -s "$reruns" ]]; then
  echo "Windows tests run again after Wine's DirectInput hang: $(wc -l <"$reruns")"
  sed 's/^/  /' "$reruns"
else
  echo "Windows tests run again after Wine's DirectInput hang: 0"
fi
exit "$status"
