#!/usr/bin/env bash
# Builds the game's .deb the way Debian builds packages (debian/: debhelper
# with the distribution's build flags), from a fresh copy of the tracked
# sources, so that no build folder of the work tree leaks in and any two
# clean folders give the same package. Puts the .deb in build/ and prints its
# path as the last line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh" package

work=$(mktemp -d /tmp/tulka-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
# Stopped by a signal (ctest ends a test past its time limit, a user presses
# Ctrl-C), the shell ends through its exit trap too.
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir "$work/tulka"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # The tracked files as they stand in the work tree, edits included.
  (cd "$root" && git ls-files -z | xargs -0 tar -cf - --no-recursion) | tar -xf - -C "$work/tulka"
else
  tar -cf - -C "$root" --exclude='./build*' --exclude=./.git . | tar -xf - -C "$work/tulka"
fi
(cd "$work/tulka" && dpkg-buildpackage -b -us -uc -jauto >"$work/build.log" 2>&1) || {
  cat "$work/build.log" >&2
  echo "package.sh: the package build failed" >&2
  exit 1
}

mkdir -p "$root/build"
rm -f "$root"/build/tulka_*.deb
cp "$work"/tulka_*.deb "$root/build/"
ls "$root"/build/tulka_*.deb
