#!/usr/bin/env bash
# Builds the .deb twice, from two clean copies of the tracked sources in two
# folders, and needs the two byte for byte the same; checks the package with
# lintian; then runs with autopkgtest Debian's own package test
# (debian/tests) and ours of the installed package (tests/install/installed:
# the hardening of the installed binary, the desktop entry, metainfo, icons,
# man page and licence, the game started through the desktop entry's Exec
# line, and the package's removal) in a throwaway Debian system
# (tools/testbed.sh), so that this machine's own packages are never touched.
# Where no throwaway system can be made, it says why and runs them on this
# machine, which installs and removes tulka here; it then stops before
# installing where a tulka was installed before it ran, which stays as it is.
# Needs root.
# Usage: test_deb.sh [--build-only DIR | --built DIR]
#   --build-only DIR: only the two builds, into DIR, which is kept (no root
#   needed; the test command builds ahead so); --built DIR: all the rest, on
#   the builds in DIR (the test command makes the throwaway system ahead
#   too, beside the builds).
# Whatever fails, the script says what, and on every exit removes the package
# if it installed it here, and the folders it made.
# Where it is not root, it runs itself through sudo if sudo asks for no
# password, and is skipped otherwise (status 77, which ctest is told).
if [[ "${1:-}" != --build-only ]] && ((EUID != 0)); then
  sudo -n true 2>/dev/null || { echo "test_deb.sh: skipped: installing the package needs root or sudo" >&2; exit 77; }
  exec sudo -n SCREEN_PROBE="${SCREEN_PROBE:-}" bash "$0" "$@"
fi
source "$(dirname "$0")/../e2e/lib.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)
mode=${1:-}

if [[ -n "$mode" ]]; then
  builds=$(realpath -m "${2:?test_deb.sh: $mode needs a folder}")
  mkdir -p "$builds"
  remove_builds() { :; }
else
  builds=$(mktemp -d /tmp/tulka-deb-test.XXXXXX)
  remove_builds() { rm -rf "$builds"; }
fi
INSTALLED=""
remove_package() {
  if [[ -n "$INSTALLED" ]]; then
    dpkg -r tulka >/dev/null 2>&1 || echo "test_deb.sh: could not remove the package tulka" >&2
  fi
}
E2E_AT_EXIT+=(remove_package remove_builds)

if [[ "$mode" != --built ]]; then
  echo "== two package builds, in two folders, side by side"
  # Once here, so that the two builds never both run apt.
  bash "$root/tools/setup.sh" package
  folders=(one "second/folder")
  builders=()
  for folder in "${folders[@]}"; do
    mkdir -p "$builds/$folder"
    (cd "$root" && git ls-files -z | xargs -0 tar -cf - --no-recursion) | tar -xf - -C "$builds/$folder"
    # A copy, not a work tree, wherever the folder lies (the test command's
    # is inside the clone).
    GIT_CEILING_DIRECTORIES=$builds bash "$builds/$folder/tools/package.sh" >"$builds/$folder.log" 2>&1 &
    builders+=($!)
  done
  for i in "${!folders[@]}"; do
    wait "${builders[$i]}" || { cat "$builds/${folders[$i]}.log" >&2; fail "the package build in ${folders[$i]} failed"; }
    tail -n 1 "$builds/${folders[$i]}.log"
  done
  [[ "$mode" != --build-only ]] || exit 0
fi
deb=$(ls "$builds"/one/build/tulka_*.deb) || fail "the first build left no .deb"
second=$(ls "$builds"/second/folder/build/tulka_*.deb) || fail "the second build left no .deb"
cmp "$deb" "$second" || fail "two builds of the package differ"
echo "the two packages are identical: $(sha256sum <"$deb" | cut -c1-16)"

echo "== lintian"
# Status 1 is a tag of error level, which the report shows; above that,
# lintian could not check the package at all.
lintian_status=0
report=$(lintian --pedantic --display-info "$deb" 2>&1) || lintian_status=$?
report=$(grep -v 'running with root privileges' <<<"$report" || true)
echo "${report:-no tags}"
((lintian_status <= 1)) || fail "lintian could not check the package (status $lintian_status)"
if grep -E '^(E|W):|hardening' <<<"$report"; then
  fail "lintian reports errors, warnings or missing hardening"
fi
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *liballegro4.4* ]] || fail "the package does not depend on liballegro4.4"
if [[ "$depends" == *-dev* ]]; then
  fail "the package depends on a build package"
fi

# Debian's package test first: ours removes the package at its end.
control=$builds/control
cat "$builds/one/debian/tests/control" - "$builds/one/tests/install/control" <<<"" >"$control"
options=()
if tarball=$(bash "$root/tools/testbed.sh"); then
  echo "== the package's tests, with autopkgtest, in a throwaway system ($tarball)"
  testbed=(unshare --tarball "$tarball")
else
  echo "== the package's tests, with autopkgtest, on this machine, as no throwaway system could be made"
  # The test installs and removes tulka: one that was here before it is the
  # machine's owner's, and stays as it is.
  found=$(dpkg-query -W -f='${db:Status-Status} ${Version}' tulka 2>/dev/null || true)
  if [[ -n "$found" && "$found" != not-installed* ]]; then
    fail "tulka is on this machine already ($found): the package test does not replace or remove a copy it did not install; remove it first (dpkg --purge tulka), or run the test where a throwaway system can be made (tools/testbed.sh)"
  fi
  # Marked before autopkgtest installs it: a half-done install is removed too.
  INSTALLED=1
  # Here nothing can be reverted: ours, the last test, removes the package
  # itself.
  options=(--ignore-restrictions=breaks-testbed)
  testbed=(null)
fi
log=$builds/autopkgtest.log
autopkgtest "${options[@]}" --override-control "$control" "$deb" "$builds/one" -- "${testbed[@]}" >"$log" 2>&1 || {
  cat "$log" >&2
  fail "autopkgtest failed"
}
sed -n '/@@@@ summary/,$p' "$log" | grep -E '^[a-z]+ +[A-Z]+' || true
# How long each test's window went without its title.
awk '/: test [a-z]+: \[-/ { sub(/:$/, "", $4); test = $4 } /the window showed its title/ { print test ": " $0 }' "$log"
for test in smoke installed; do
  grep -qE "^$test +PASS" "$log" || fail "autopkgtest did not report the test $test passed"
done
INSTALLED=""
echo PASS
