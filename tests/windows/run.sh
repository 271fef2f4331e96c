#!/usr/bin/env bash
# The Windows tests: builds the zip and the test programs with
# tools/windows.sh, checks the exe and the zip, then runs under Wine, in a
# Wine prefix made for this run and removed afterwards: the unit tests, the
# timer's rate, and the end-to-end tests of tests/e2e with wine as their
# runner, on tulka.exe and on its test-only build whose heap lies above
# 4 GiB.
# Usage: tests/windows/run.sh [--built] [LINUX_PACK]
#   --built: build-windows/ is built already;
#   LINUX_PACK: the Linux build's Tulka.dat, which the zip's must equal.
# The last line is "windows: N passed, 0 failed, R run again after Wine's
# DirectInput hang"; a failure stops the run.
#        tests/windows/run.sh --list
#        tests/windows/run.sh --case CASE [LINUX_PACK]
# run the cases one at a time, on build-windows/ as built, as the test
# command does (each a ctest test, tests/run): --list names them, in order;
# the case "prefix" makes the Wine prefix the others run in
# (build-windows/wine/prefix) and "prefix-removed" removes it. Each test run
# again after Wine's DirectInput hang adds a line to
# build-windows/wine/reruns.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
mode=all
built=""
case ${1:-} in
  --built) built=1 && shift ;;
  --list) mode=list ;;
  --case) mode=$2 && shift 2 ;;
esac
linux_pack=${1:-}
build=$root/build-windows
# The native build with the pack and the screen probe (tools/windows.sh).
host=${TULKA_WINDOWS_HOST:-$build/host}
passed=0
reruns=0
scratch=$(mktemp -d /tmp/tulka-windows-test.XXXXXX)
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [[ "$mode" == all ]]; then
  export WINEPREFIX=$scratch/prefix
  rerun_log=$scratch/reruns
else
  export WINEPREFIX=$build/wine/prefix
  rerun_log=$build/wine/reruns
fi

# Only a case that ran Wine stops its server: the exe's and the zip's checks
# may run beside the case that removes the prefix.
wine_ran=""
finish() {
  local status=$?
  if [[ -n "$wine_ran" && -d "$WINEPREFIX" ]]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
  rm -rf "$scratch"
  ((status == 0)) || [[ "$mode" != all ]] ||
    echo "windows: FAILED ($passed passed before, $reruns run again after Wine's DirectInput hang)" >&2
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

ok() {
  passed=$((passed + 1))
  echo "ok: $*"
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [[ "$mode" == all && -z "$built" ]]; then
  echo "== building"
  start=$SECONDS
  zip_path=$(TULKA_WINDOWS_TESTS=1 bash "$root/tools/windows.sh" "$build" | tail -n 1)
  echo "built $(basename "$zip_path") in $((SECONDS - start)) s"
elif [[ "$mode" != list ]]; then
  zip_path=$(find "$build" -maxdepth 1 -name 'tulka-*-win64.zip')
  [[ -f "$zip_path" ]] || fail "$build holds no one zip: '$zip_path'"
fi
exe=$build/game/tulka.exe

exe_case() {
  headers=$(x86_64-w64-mingw32-objdump -p "$exe")
  for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
    grep -q -w "$flag" <<<"$headers" || fail "tulka.exe lacks $flag"
  done
  grep -q -E '^Subsystem[[:space:]]+0*2[[:space:]]' <<<"$headers" || fail "tulka.exe is not a GUI program"
  grep -q -E '^Time/Date[[:space:]].*1970' <<<"$headers" ||
    fail "tulka.exe carries a time stamp: $(grep '^Time/Date' <<<"$headers")"
  # Only DLLs that every Windows has.
  system_dlls='^(KERNEL32|USER32|GDI32|ADVAPI32|OLE32|WINMM|DINPUT|DDRAW|DSOUND|MSVCRT|SHELL32)\.dll$'
  mapfile -t dlls < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
  for dll in "${dlls[@]}"; do
    [[ "${dll^^}" =~ ${system_dlls^^} ]] || fail "tulka.exe needs $dll, which is not part of Windows"
  done
  ok "tulka.exe: GUI, no time stamp, DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT, imports ${dlls[*]}"
}

zip_case() {
  name=$(basename "$zip_path" .zip)
  listing=$(unzip -Z1 "$zip_path" | sort)
  expected=$(printf '%s\n' "$name/LICENSE-allegro.txt" "$name/LICENSE-gcc-runtime.txt" \
    "$name/LICENSE-mingw-w64-runtime.txt" "$name/LICENSE.txt" "$name/README.txt" "$name/Tulka.dat" \
    "$name/tulka.exe" | sort)
  [[ "$listing" == "$expected" ]] || fail "the zip holds: $listing"
  unzip -p "$zip_path" "$name/tulka.exe" | cmp -s - "$exe" || fail "the zip's tulka.exe is not the one built"
  if [[ -n "$linux_pack" ]]; then
    unzip -p "$zip_path" "$name/Tulka.dat" | cmp - "$linux_pack" || fail "the zip's Tulka.dat differs from $linux_pack"
  fi
  # The texts are for Notepad: Windows line ends; the runtime licences short,
  # and about the runtimes linked in, not about other compilers.
  LICENCE_MAX_BYTES=16384
  for text in README.txt LICENSE.txt LICENSE-allegro.txt LICENSE-gcc-runtime.txt LICENSE-mingw-w64-runtime.txt; do
    lines=$(unzip -p "$zip_path" "$name/$text" | wc -l)
    crlf_lines=$(unzip -p "$zip_path" "$name/$text" | grep -c $'\r$' || true)
    ((lines > 0 && crlf_lines == lines)) || fail "$text has $crlf_lines CRLF lines of $lines"
  done
  for text in LICENSE-gcc-runtime.txt LICENSE-mingw-w64-runtime.txt; do
    bytes=$(unzip -p "$zip_path" "$name/$text" | wc -c)
    ((bytes <= LICENCE_MAX_BYTES)) || fail "$text has $bytes bytes"
    ! unzip -p "$zip_path" "$name/$text" | grep -q -w -E 'Ada|Fortran|GNAT' || fail "$text speaks of other compilers"
  done
  ok "the zip: one folder of $(wc -l <<<"$expected") files${linux_pack:+, the pack the same as Linux (cmp)}, texts in CRLF"
}

manifest_case() {
  # The manifest Windows reads from the exe's resources (type 24), as windres
  # prints it: quoted lines with their quotes doubled.
  manifest=$scratch/manifest.xml
  x86_64-w64-mingw32-windres -i "$exe" -O rc | sed -n '/^1 24 /,/^END/p' | sed -n 's/^ *"\(.*\)"$/\1/p' |
    sed 's/""/"/g' | tr -d '\n' >"$manifest.escaped"
  printf '%b' "$(cat "$manifest.escaped")" >"$manifest"
  xmllint --noout "$manifest" 2>/dev/null || fail "tulka.exe has no manifest that parses: $(head -c 300 "$manifest")"
  # XPATH|EXPECTED|WHAT
  while IFS='|' read -r xpath expected what; do
    found=$(xmllint --xpath "$xpath" "$manifest" 2>/dev/null || true)
    [[ "$found" == "$expected" ]] || fail "tulka.exe's manifest: $what: $xpath is '$found', expected '$expected'"
  done <<'EOF'
count(//*[local-name()='supportedOS'][@Id='{35138b9a-5d96-4fbd-8e2d-a2440225f93a}'])|1|Windows 7
count(//*[local-name()='supportedOS'][@Id='{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}'])|1|Windows 8
count(//*[local-name()='supportedOS'][@Id='{1f676c76-80e1-4239-95bb-83d0f6d0da78}'])|1|Windows 8.1
count(//*[local-name()='supportedOS'][@Id='{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'])|1|Windows 10 and 11
string(//*[local-name()='dependentAssembly']/*[local-name()='assemblyIdentity']/@name)|Microsoft.Windows.Common-Controls|common controls
string(//*[local-name()='dependentAssembly']/*[local-name()='assemblyIdentity']/@version)|6.0.0.0|common controls 6
string(//*[local-name()='dpiAwareness'])|unaware|DPI awareness
string(//*[local-name()='dpiAware'])|false|DPI awareness before Windows 10
count(//*[local-name()='activeCodePage'])|0|no UTF-8 code page
string(//*[local-name()='requestedExecutionLevel']/@level)|asInvoker|no elevation
EOF
  ok "tulka.exe's manifest parses: Windows 7 to 11, common controls 6, DPI unaware, no code page, asInvoker"
}

prefix_case() {
  echo "== a Wine prefix"
  start=$SECONDS
  rm -rf "$WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  : >"$rerun_log"
  wineboot -i >/dev/null 2>&1
  wineserver -w
  wine reg add 'HKCU\Software\Wine\Direct3D' /v renderer /t REG_SZ /d gdi /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wineserver -w
  ok "Wine prefix in $((SECONDS - start)) s"
}

prefix_removed_case() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  ok "Wine prefix removed; tests run again after Wine's DirectInput hang: $(wc -l <"$rerun_log" 2>/dev/null || echo 0)"
}

unit_case() {
  echo "== unit tests under Wine"
  # The tests find their data by absolute paths, which Wine maps through Z:.
  (cd "$build/game/tests" && wine ./unit_tests.exe --gtest_brief=1) >"$scratch/unit.log" 2>&1 ||
    { cat "$scratch/unit.log"; fail "unit tests under Wine"; }
  grep -E '^\[  PASSED  \]' "$scratch/unit.log"
  ok "unit tests under Wine"
}

# The programs below need a display: each end-to-end test starts its own.
# Wine's session (its server and desktop process) binds to the display of
# the program that started it and outlives it, so each test starts a new one.
# A game that Wine's DirectInput left waiting for ever on Wine's own input
# thread (lib.sh prints the backtrace) is Wine's fault, not the game's, and
# rare: that test runs once more, says so, and is counted in the last line.
e2e() {  # e2e WHAT EXE SCRIPT [VAR=VALUE...]
  local what=$1 program=$2 script=$3 try again=""
  shift 3
  local log=$scratch/e2e.log
  for try in 1 2; do
    wineserver -k 2>/dev/null || true
    wineserver -w
    env E2E_RUNNER=wine SCREEN_PROBE="$host/tests/screen/screen_probe" "$@" bash "$root/tests/$script" \
      "$program" "$host/Tulka.dat" "$build/game/tests/flat/Tulka.dat" >"$log" 2>&1 && break
    cat "$log"
    if ((try == 2)) || ! grep -q check_dinput_hooks "$log"; then
      fail "$what"
    fi
    again=" (run again after Wine's DirectInput hang above)"
    reruns=$((reruns + 1))
    echo "$what" >>"$rerun_log"
    echo "== $what: once more"
  done
  grep -E '^(ok|PASS|aimed clicks)' "$log" | sed 's/^/  /'
  ok "$what$again"
}

# The cases, in order; "--list" prints their names.
# NAME|WHAT
CASES=$(cat <<'EOF'
exe|the exe's headers
zip|the zip
manifest|the exe's manifest
prefix|a Wine prefix
unit|unit tests under Wine
timer|the timer counts 100 a second
title_and_play|tulka.exe: title, a held click, Esc, Q
whole_game|tulka.exe: kills, a miss, a burst, game over, play again
high_heap.title_and_play|tests/tulka_high_heap.exe: title, a held click, Esc, Q
high_heap.whole_game|tests/tulka_high_heap.exe: kills, a miss, a burst, game over, play again
quick_input|quick clicks and keys
close_button|close button and Alt+F4
pack_faults|missing and damaged packs
display_depths|displays of depth 16 and 24
prefix-removed|the Wine prefix removed
EOF
)

run_case() {
  local name=$1 what
  what=$(awk -F '|' -v name="$name" '$1 == name { print $2 }' <<<"$CASES")
  [[ -n "$what" ]] || fail "no case '$name': $(cut -d '|' -f 1 <<<"$CASES" | tr '\n' ' ')"
  case $name in
    exe) exe_case ;;
    zip) zip_case ;;
    manifest) manifest_case ;;
    prefix) prefix_case ;;
    prefix-removed) prefix_removed_case ;;
    unit) unit_case ;;
    timer) e2e "$what" "$build/game/tests/timer_rate.exe" windows/test_timer.sh ;;
    title_and_play | whole_game) e2e "$what" "$exe" "e2e/test_$name.sh" ;;
    high_heap.*) e2e "$what" "$build/game/tests/tulka_high_heap.exe" "e2e/test_${name#high_heap.}.sh" ;;
    quick_input) e2e "$what" "$exe" e2e/test_quick_input.sh ROUNDS=2 LONG_TITLE=3 ;;
    display_depths) e2e "$what" "$exe" e2e/test_display_depths.sh E2E_DEPTHS="16 24" ;;
    *) e2e "$what" "$exe" "e2e/test_$name.sh" ;;
  esac
}

[[ "$mode" =~ ^(list|exe|zip|manifest)$ ]] || wine_ran=1
case $mode in
  list) cut -d '|' -f 1 <<<"$CASES" ;;
  all)
    while IFS='|' read -r name _; do
      [[ "$name" == prefix-removed ]] || run_case "$name"
    done <<<"$CASES"
    echo "windows: $passed passed, 0 failed, $reruns run again after Wine's DirectInput hang"
    ;;
  *) run_case "$mode" ;;
esac
