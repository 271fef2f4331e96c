#!/usr/bin/env bash
# Fetches the Allegro 4 library's source from Debian's source archive for the
# builds that build the library themselves (tools/windows.sh, tools/web.sh),
# checks it, and prints the path of its upstream tarball. apt fetches it
# through a source entry of its own, in a private state folder: the
# machine's apt setup is left as it was. The tarball's sha256 must be the one
# written here, and the one its .dsc states, on every call. Fetched once into
# DIR, kept for every build after.
# Usage: tools/library_source.sh [DIR]   (default: build-source/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=$(realpath -m "${1:-$root/build-source}")

# The library's source package in Debian 12, and its upstream tarball.
LIBRARY_PACKAGE=allegro4.4
LIBRARY_TARBALL=allegro4.4_4.4.3.1.orig.tar.gz
LIBRARY_SHA256=ec19dbc9a021244582b4819b3583ee594b50141f9fcf6944a4ed8069cbf8d4d4
SUITE=bookworm

archive_uri() {
  local uri
  uri=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\/debian\)\/\{0,1\}$/\1/p' /etc/apt/sources.list.d/*.sources \
    2>/dev/null | head -n 1 || true)
  [[ -n "$uri" ]] || uri=$(sed -n 's/^deb[[:space:]]\{1,\}\(http[^[:space:]]*\/debian\)\/\{0,1\}[[:space:]].*/\1/p' \
    /etc/apt/sources.list 2>/dev/null | head -n 1 || true)
  echo "${uri:-http://deb.debian.org/debian}"
}

fetch() {
  local apt_dir
  apt_dir=$(mktemp -d /tmp/tulka-source.XXXXXX)
  # shellcheck disable=SC2064 # the folder is known now
  trap "rm -rf '$apt_dir'" EXIT
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/download"
  cat >"$apt_dir/source.sources" <<EOF
Types: deb-src
URIs: $(archive_uri)
Suites: $SUITE
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  local options=(-o "Dir::Etc::SourceList=$apt_dir/source.sources" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root)
  apt-get "${options[@]}" update -qq >&2
  # Only the upstream tarball and the .dsc are wanted; the archive may lack
  # the Debian part of the source, and apt-get then ends with status 100.
  (cd "$apt_dir/download" && apt-get "${options[@]}" source --download-only -qq "$LIBRARY_PACKAGE") \
    >"$apt_dir/source.log" 2>&1 || true
  local dsc
  dsc=$(find "$apt_dir/download" -name "${LIBRARY_PACKAGE}_*.dsc" | head -n 1)
  [[ -f "$apt_dir/download/$LIBRARY_TARBALL" && -n "$dsc" ]] || {
    cat "$apt_dir/source.log" >&2
    echo "library_source.sh: apt did not fetch $LIBRARY_TARBALL and its .dsc" >&2
    exit 1
  }
  cp "$apt_dir/download/$LIBRARY_TARBALL" "$dsc" "$cache/"
}

mkdir -p "$cache"
# Two builds started together fetch once.
exec {lock}>"$cache/.lock"
flock "$lock"
if [[ ! -f "$cache/$LIBRARY_TARBALL" ]]; then
  echo "== fetching $LIBRARY_PACKAGE's source from Debian" >&2
  (fetch)
fi

dsc=$(find "$cache" -maxdepth 1 -name "${LIBRARY_PACKAGE}_*.dsc" | head -n 1)
stated=$(sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) [0-9]* '"$LIBRARY_TARBALL"'$/\1/p' "${dsc:-/dev/null}")
actual=$(sha256sum "$cache/$LIBRARY_TARBALL" | cut -d ' ' -f 1)
[[ "$actual" == "$LIBRARY_SHA256" && "$stated" == "$actual" ]] || {
  echo "library_source.sh: $LIBRARY_TARBALL has sha256 $actual; it must be $LIBRARY_SHA256, and its .dsc" \
    "states '${stated:-nothing}'" >&2
  exit 1
}
echo "$cache/$LIBRARY_TARBALL"
