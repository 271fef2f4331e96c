#!/usr/bin/env bash
# Prints the path of a throwaway Debian 12 system for the package test: a
# tarball that autopkgtest's unshare testbed unpacks afresh for each run, so
# that the package is installed, started and removed there, never on this
# machine. It holds the packages the package's tests depend on, so that a
# run installs next to nothing. Made once per machine, from Debian's archive
# with mmdebstrap (some two minutes and 1 GB), and kept outside the clone, in
# TULKA_TESTBED_DIR (/var/cache/tulka-testbed by default): one a package list,
# named by its hash, so that a change to a list makes a new one.
# Exits 77, saying why, where none can be made or used (no mmdebstrap or
# uidmap, no archive, no rights to make a system), and the package test
# then installs on this machine instead. Needs root.
# Usage: tools/testbed.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
suite=bookworm
dir=${TULKA_TESTBED_DIR:-/var/cache/tulka-testbed}

none() {
  echo "testbed.sh: no throwaway system: $*" >&2
  exit 77
}

# autopkgtest's unshare testbed enters the system through uidmap's tools:
# without them, one is not worth making.
for map in newuidmap newgidmap; do
  command -v "$map" >/dev/null || none "$map is not installed (Debian's uidmap)"
done

# What the tests in both control files depend on but the package itself
# ("@"), which autopkgtest installs, and what autopkgtest itself needs there
# (dpkg-dev to read a source tree, apt-utils to hand the package to apt):
# the system has no package lists, so all of it must be in it.
packages=$({ sed -n 's/^Depends: *//p' "$root/debian/tests/control" "$root/tests/install/control"; echo dpkg-dev, apt-utils; } |
  tr ',' '\n' | sed 's/^ *//; s/ *$//' | grep -vx '@' | sort -u | paste -sd, -)
hash=$(printf '%s\n' "$suite" "$packages" | sha256sum | cut -c1-12)
tarball=$dir/$suite-$hash.tar
if [[ ! -s "$tarball" ]]; then
  ((EUID == 0)) || none "making one needs root"
  command -v mmdebstrap >/dev/null || none "mmdebstrap is not installed"
  mkdir -p "$dir" || none "cannot make $dir"
  # One maker at a time; a second caller waits and takes its tarball.
  exec 9>"$dir/.lock"
  flock 9
fi
if [[ ! -s "$tarball" ]]; then
  making=$(mktemp --suffix=.tar "$dir/.making.XXXXXX")
  trap 'rm -f "$making"' EXIT
  started=$SECONDS
  mmdebstrap --quiet --variant=apt --include="$packages" "$suite" "$making" >&2 ||
    none "mmdebstrap could not make a $suite system"
  mv "$making" "$tarball"
  echo "testbed.sh: made $tarball ($(du -m "$tarball" | cut -f1) MB) in $((SECONDS - started)) s" >&2
  # Those of older package lists are never used again.
  find "$dir" -maxdepth 1 -name "$suite-*.tar" ! -path "$tarball" -delete
fi

# autopkgtest's unshare testbed maps the IDs of its system onto a range of
# the caller's subordinate ones (unshare --map-auto): root gets one once,
# above every range already given.
for ids in subuid subgid; do
  if ! grep -q '^root:' "/etc/$ids" 2>/dev/null; then
    start=$(awk -F: 'BEGIN { top = 100000 } $2 + $3 > top { top = $2 + $3 } END { print top }' "/etc/$ids" 2>/dev/null || echo 100000)
    usermod "--add-${ids}s" "$start-$((start + 65535))" root 2>/dev/null || true
    grep -q '^root:' "/etc/$ids" 2>/dev/null || none "root has no subordinate IDs in /etc/$ids, and usermod could not give it some"
    echo "testbed.sh: gave root subordinate IDs $start-$((start + 65535)) in /etc/$ids" >&2
  fi
done
echo "$tarball"
