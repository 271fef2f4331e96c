#!/usr/bin/env bash
# Static checks of our own code: the format (.clang-format), shellcheck on
# every shell script, clang-tidy (rules in .clang-tidy) and cppcheck. Takes
# its compile commands from build/ (preset dev, with the tests and the
# benchmarks on), configured here, so that every source it checks has its
# command and its include paths, whatever else was built. Configuring is
# all it needs of the build: nothing is compiled.
# Usage: tools/lint.sh [--configured] [CHECK [FILE...]]
#   --configured: build/ is configured already;
#   CHECK: one check alone: format, shellcheck, cppcheck, or tidy with the
#   files to check (all by default); "list" prints the files clang-tidy
#   checks. The test command runs each check, and clang-tidy on each file,
#   as a test of its own (tests/run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
configured=""
if [[ "${1:-}" == --configured ]]; then
  configured=1
  shift
fi
check=${1:-all}
(($# == 0)) || shift
# Stopped by a signal, the shell ends through its exit trap too.
trap 'exit 130' INT
trap 'exit 143' TERM

# tests/windows/ holds the Windows build's own programs, and *_windows.cpp
# and *_web.cpp the other platforms' sides of the game's seams, on their own
# headers: the cross compilers check them under -Werror.
tidy_sources() {
  git ls-files 'src/*.cpp' 'tools/*.cpp' 'tests/*.cpp' 'bench/*.cpp' |
    grep -v -e '^tests/fuzz/' -e '^tests/windows/' -e '_windows\.cpp$' -e '_web\.cpp$'
}

format() {
  echo "== format"
  local formatted
  # The library's browser platform keeps the library's own style.
  mapfile -t formatted < <(git ls-files '*.cpp' '*.h' ':!:packaging/web/allegro/')
  if ! clang-format --dry-run --Werror "${formatted[@]}"; then
    echo "lint.sh: the files above are not formatted; clang-format -i mends them" >&2
    exit 1
  fi
}

shell_scripts() {
  echo "== shellcheck"
  # Every tracked shell script, by name or by its first line; sourced files
  # are followed from the script that sources them.
  local scripts
  mapfile -t scripts < <(git ls-files | while read -r file; do
    [[ "$file" == *.sh || "$(head -c 40 "$file" 2>/dev/null | tr -d '\0')" == '#!'*sh* ]] && echo "$file"
  done)
  shellcheck -x -P SCRIPTDIR "${scripts[@]}" || { echo "lint.sh: shellcheck found problems (above)" >&2; exit 1; }
}

configure() {
  [[ -n "$configured" ]] || cmake --preset dev >/dev/null
  configured=1
}

tidy() {
  configure
  local sources=("$@") report
  ((${#sources[@]} > 0)) || mapfile -t sources < <(tidy_sources)
  echo "== clang-tidy on ${#sources[@]} files"
  report=$(mktemp /tmp/tulka-lint.XXXXXX)
  # shellcheck disable=SC2064 # the name is fixed now
  trap "rm -f '$report'" EXIT
  if ! printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -n 1 clang-tidy -p build --quiet >"$report" 2>&1; then
    grep -v -E '^[0-9]+ warnings? generated\.$' "$report"
    echo "lint.sh: clang-tidy found problems (above)" >&2
    exit 1
  fi
}

cpp_check() {
  configure
  echo "== cppcheck"
  local sources
  mapfile -t sources < <(tidy_sources)
  cppcheck --library=googletest --enable=warning,style,performance,portability --inline-suppr --quiet \
    --std=c++20 --error-exitcode=1 -I src -I build/generated -I tests "${sources[@]}" tests/fuzz/*.cpp ||
    { echo "lint.sh: cppcheck found problems (above)" >&2; exit 1; }
}

case $check in
  all)
    format
    shell_scripts
    tidy
    cpp_check
    echo "static checks clean"
    ;;
  format) format ;;
  shellcheck) shell_scripts ;;
  tidy) tidy "$@" ;;
  cppcheck) cpp_check ;;
  list) tidy_sources ;;
  *) echo "lint.sh: no check '$check': format, shellcheck, tidy, cppcheck or list" >&2 && exit 2 ;;
esac
