#!/usr/bin/env bash
# Builds the .deb twice, from two clean copies of the tracked sources in two
# folders, and needs the two byte for byte the same; checks the package with
# lintian; installs it with dpkg and checks the hardening of the installed
# binary, the desktop entry, metainfo, icons, man page and licence; starts the
# game through the desktop entry's Exec line from $HOME under Xvfb, sees the
# title screen and the window class the entry names; removes the package
# again; and runs Debian's own package test (debian/tests) with autopkgtest.
# Needs root.
# Usage: test_deb.sh [--build-only DIR | --built DIR]
#   --build-only DIR: only the two builds, into DIR, which is kept (no root
#   needed; the test command builds ahead so); --built DIR: all the rest, on
#   the builds in DIR.
# Whatever fails, the script says what, and on every exit removes the package
# it installed and the folders it made. A tulka installed before it ran is
# left alone: the test then stops before installing.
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

echo "== install"
# The test installs and removes tulka: one that was here before it is the
# machine's owner's, and stays as it is.
found=$(dpkg-query -W -f='${db:Status-Status} ${Version}' tulka 2>/dev/null || true)
if [[ -n "$found" && "$found" != not-installed* ]]; then
  fail "tulka is on this machine already ($found): the package test does not replace or remove a copy it did not install; remove it first (dpkg --purge tulka), or run the test on another machine"
fi
# Marked before dpkg runs: a half-done install is removed too.
INSTALLED=1
dpkg -i "$deb" >/dev/null || fail "dpkg could not install $deb"

echo "== hardening of the installed binary"
binary=/usr/lib/games/tulka/tulka
[[ -x "$binary" ]] || fail "the package installed no $binary"
header=$(readelf -hW "$binary")
dynamic=$(readelf -dW "$binary")
segments=$(readelf -lW "$binary")
symbols=$(nm -D "$binary")
hardening_check() {  # hardening_check WHAT TEXT PATTERN
  if grep -qE "$3" <<<"$2"; then
    echo "  yes  $1"
  else
    fail "the installed binary lacks $1"
  fi
}
hardening_check "position independence (PIE)" "$header" 'Type: +DYN'
hardening_check "RELRO" "$segments" 'GNU_RELRO'
hardening_check "BIND_NOW (full RELRO)" "$dynamic" '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW'
hardening_check "the stack protector" "$symbols" ' __stack_chk_fail@'
hardening_check "fortified calls" "$symbols" ' __[a-z_]+_chk@'

desktop=/usr/share/applications/tulka.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
metainfo=/usr/share/metainfo/io.tulka.Tulka.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
for size in 16x16 32x32 48x48 256x256; do
  [[ -s /usr/share/icons/hicolor/$size/apps/tulka.png ]] || fail "no $size icon"
done
man -w 6 tulka >/dev/null || fail "no man page in section 6"
grep -qx 'License: Expat' /usr/share/doc/tulka/copyright || fail "the copyright file names no Expat licence"
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "the metainfo names no MIT licence"

echo "== start from the desktop entry"
e2e_begin
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[[ -n "$exec_line" ]] || fail "the desktop entry has no Exec line"
(cd "$HOME" && exec setsid sh -c "exec $exec_line") >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr" &
GAME_PID=$!
wait_for_window
wait_for_title_timed 40
screenshot "$E2E_TMP/installed_title.png"
echo "the installed game shows its title screen"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
class=$(xprop -id "$GAME_WINDOW" WM_CLASS)
[[ -n "$wm_class" && "$class" == *", \"$wm_class\"" ]] ||
  fail "the window's class ($class) is not the desktop entry's StartupWMClass ($wm_class)"
echo "the window's class matches the desktop entry: $class"

kill "$GAME_PID"
wait "$GAME_PID" 2>/dev/null || true
GAME_PID=""
dpkg -r tulka >/dev/null || fail "dpkg could not remove the package"
INSTALLED=""
[[ ! -e /usr/games/tulka ]] || fail "the package did not remove cleanly"

echo "== Debian's own package test (autopkgtest, null runner)"
# It installs the package and the test's dependencies itself, from the
# clean copy of the sources whose debian/tests it runs.
INSTALLED=1
autopkgtest "$deb" "$builds/one" -- null >"$builds/autopkgtest.log" 2>&1 || {
  cat "$builds/autopkgtest.log" >&2
  fail "autopkgtest failed"
}
sed -n '/@@@@ summary/,$p' "$builds/autopkgtest.log" | grep -E '^[a-z]+ +[A-Z]+' || true
# How long its window went without the title, as for the start above.
grep -o 'the window showed its title .*' "$builds/autopkgtest.log" | sed 's/^/smoke: /' || true
grep -qE '^smoke +PASS' "$builds/autopkgtest.log" || fail "autopkgtest did not report the smoke test passed"
dpkg -r tulka >/dev/null || fail "dpkg could not remove the package"
INSTALLED=""
echo PASS
