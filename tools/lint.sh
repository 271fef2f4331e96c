#!/usr/bin/env bash
# Static checks of our own code: the format (.clang-format), shellcheck on
# every shell script, clang-tidy (rules in .clang-tidy) and cppcheck. Takes
# its compile commands from build/ (preset dev, with the tests and the
# benchmarks on), configured here, so that every source it checks has its
# command and its include paths, whatever else was built. Configuring is
# all it needs of the build: nothing is compiled.
# Usage: tools/lint.sh [--configured]   (build/ is configured already)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

echo "== format"
mapfile -t formatted < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${formatted[@]}"; then
  echo "lint.sh: the files above are not formatted; clang-format -i mends them" >&2
  exit 1
fi

echo "== shellcheck"
# Every tracked shell script, by name or by its first line; sourced files
# are followed from the script that sources them.
mapfile -t scripts < <(git ls-files | while read -r file; do
  [[ "$file" == *.sh || "$(head -c 40 "$file" 2>/dev/null | tr -d '\0')" == '#!'*sh* ]] && echo "$file"
done)
shellcheck -x -P SCRIPTDIR "${scripts[@]}" || { echo "lint.sh: shellcheck found problems (above)" >&2; exit 1; }

[[ "${1:-}" == --configured ]] || cmake --preset dev >/dev/null
# tests/windows/ holds the Windows build's own programs, and *_windows.cpp
# and *_web.cpp the other platforms' sides of the game's seams, on their own
# headers: the cross compilers check them under -Werror.
mapfile -t sources < <(git ls-files 'src/*.cpp' 'tools/*.cpp' 'tests/*.cpp' 'bench/*.cpp' |
  grep -v -e '^tests/fuzz/' -e '^tests/windows/' -e '_windows\.cpp$' -e '_web\.cpp$')

echo "== clang-tidy on ${#sources[@]} files"
report=$(mktemp /tmp/tulka-lint.XXXXXX)
trap 'rm -f "$report"' EXIT
# Stopped by a signal (the test command stops what it started when a stage
# fails), the shell ends through its exit trap too.
trap 'exit 130' INT
trap 'exit 143' TERM
if ! printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -n 1 clang-tidy -p build --quiet >"$report" 2>&1; then
  grep -v -E '^[0-9]+ warnings? generated\.$' "$report"
  echo "lint.sh: clang-tidy found problems (above)" >&2
  exit 1
fi

echo "== cppcheck"
cppcheck --library=googletest --enable=warning,style,performance,portability --inline-suppr --quiet \
  --std=c++20 --error-exitcode=1 -I src -I build/generated -I tests "${sources[@]}" tests/fuzz/*.cpp ||
  { echo "lint.sh: cppcheck found problems (above)" >&2; exit 1; }
echo "static checks clean"
