#!/usr/bin/env bash
# Builds the game for Windows x86-64 on Debian and packs it for players:
#   1. installs the cross compiler and zip with apt (tools/setup.sh windows);
#   2. builds Tulka.dat and the icons natively, as the Linux build does;
#   3. fetches the library's source from Debian's source archive, checks it,
#      mends it with packaging/windows/allegro/*.patch and builds it static
#      for Win64, once: the build is kept, keyed by the tarball and the mends;
#   4. cross-builds tulka.exe (and, with TULKA_WINDOWS_TESTS=1, the unit
#      tests and the test-only programs);
#   5. packs tulka-VERSION-win64.zip, whose path is the last line printed.
# Usage: tools/windows.sh [BUILD_DIR]   (default: build-windows/)
# Two runs from two folders give the same bytes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build-windows}")
jobs=$(nproc)
windows_dir=$root/packaging/windows
tests=${TULKA_WINDOWS_TESTS:-0}

# The library's source package in Debian 12, and its upstream tarball.
LIBRARY_PACKAGE=allegro4.4
LIBRARY_TARBALL=allegro4.4_4.4.3.1.orig.tar.gz
LIBRARY_DIR=allegro-4.4.3.1
SUITE=bookworm

export TZ=UTC LC_ALL=C

scratch=$(mktemp -d /tmp/tulka-windows.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
# Stopped by a signal (the test command stops what it started when a stage
# fails), the shell ends through its exit trap too.
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir -p "$out"

bash "$root/tools/setup.sh" windows >&2

# 2. The pack and the icons, from a native build of the same tree; with the
# tests, also the screen probe that reads the game's window under Wine.
# TULKA_WINDOWS_HOST names a native build that has them already (the test
# command's build/).
host=${TULKA_WINDOWS_HOST:-$out/host}
if [[ -z "${TULKA_WINDOWS_HOST:-}" ]]; then
  echo "== native pack and icons" >&2
  host_targets=(asset_pack icons)
  [[ "$tests" != 1 ]] || host_targets+=(screen_probe)
  cmake -S "$root" --preset windows-host -B "$host" >/dev/null
  cmake --build "$host" -j "$jobs" --target "${host_targets[@]}" >/dev/null
fi

# A fixed time for every file of the zip and every time stamp of the build:
# that of the last commit, or of the release's day (as the build read it from
# debian/changelog) when there is no git.
release_date=$(sed -n 's/^#define TULKA_RELEASE_DATE "\(.*\)"$/\1/p' "$host/generated/play/version.h")
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null ||
  date -d "$release_date" +%s)}

# 3. The library. apt fetches the source through a source entry of its own,
# in a private state folder under $scratch: the machine's apt setup is left
# as it was, and the entry goes with the folder whatever happens.
archive_uri() {
  local uri
  uri=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\/debian\)\/\{0,1\}$/\1/p' /etc/apt/sources.list.d/*.sources \
    2>/dev/null | head -n 1 || true)
  [[ -n "$uri" ]] || uri=$(sed -n 's/^deb[[:space:]]\{1,\}\(http[^[:space:]]*\/debian\)\/\{0,1\}[[:space:]].*/\1/p' \
    /etc/apt/sources.list 2>/dev/null | head -n 1 || true)
  echo "${uri:-http://deb.debian.org/debian}"
}

fetch_library_source() {  # fetch_library_source DEST_DIR
  local apt_dir=$scratch/apt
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
  [[ -f "$apt_dir/download/$LIBRARY_TARBALL" && -n "$dsc" ]] ||
    { cat "$apt_dir/source.log" >&2; echo "windows.sh: apt did not fetch $LIBRARY_TARBALL and its .dsc" >&2; exit 1; }
  cp "$apt_dir/download/$LIBRARY_TARBALL" "$dsc" "$1/"
}

# The tarball's sha256 must be the one its .dsc states.
check_library_source() {  # check_library_source DIR
  local dsc stated actual
  dsc=$(find "$1" -maxdepth 1 -name "${LIBRARY_PACKAGE}_*.dsc" | head -n 1)
  stated=$(sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) [0-9]* '"$LIBRARY_TARBALL"'$/\1/p' "$dsc")
  actual=$(sha256sum "$1/$LIBRARY_TARBALL" | cut -d ' ' -f 1)
  [[ -n "$stated" && "$stated" == "$actual" ]] ||
    { echo "windows.sh: $LIBRARY_TARBALL has sha256 $actual; its .dsc states '${stated:-nothing}'" >&2; exit 1; }
}

source_dir=$out/allegro-source
mkdir -p "$source_dir"
if [[ ! -f "$source_dir/$LIBRARY_TARBALL" ]]; then
  echo "== fetching $LIBRARY_PACKAGE's source from Debian" >&2
  fetch_library_source "$source_dir"
fi
check_library_source "$source_dir"

# The build is keyed by what goes into it: tarball, mends, toolchain file
# and the options below.
LIBRARY_OPTIONS=(-DCMAKE_BUILD_TYPE=Release -DSHARED=off -DWANT_EXAMPLES=off -DWANT_TOOLS=off -DWANT_TESTS=off
  -DWANT_DOCS=off -DWANT_ALLEGROGL=off -DWANT_LOADPNG=off -DWANT_LOGG=off -DWANT_JPGALLEG=off)
key=$({
  sha256sum "$source_dir/$LIBRARY_TARBALL" "$windows_dir"/allegro/*.patch "$windows_dir/mingw-w64-x86_64.cmake" |
    cut -d ' ' -f 1
  echo "${LIBRARY_OPTIONS[*]}"
} | sha256sum | cut -c 1-16)
library=$out/allegro-$key
if [[ ! -f "$library/install/lib/liballeg.a" ]]; then
  echo "== building the library for Win64 (once; kept in $library)" >&2
  rm -rf "$library"
  mkdir -p "$library"
  tar -xzf "$source_dir/$LIBRARY_TARBALL" -C "$library"
  mv "$library/$LIBRARY_DIR" "$library/src"
  for mend in "$windows_dir"/allegro/*.patch; do
    patch -d "$library/src" -p1 --quiet <"$mend"
  done
  # Its own warnings are not ours to fix; its paths stay out of the binary.
  cmake -S "$library/src" -B "$library/build" -DCMAKE_TOOLCHAIN_FILE="$windows_dir/mingw-w64-x86_64.cmake" \
    "${LIBRARY_OPTIONS[@]}" -DCMAKE_INSTALL_PREFIX="$library/install" -Wno-dev -Wno-deprecated \
    -DCMAKE_C_FLAGS="-w -ffile-prefix-map=$library=allegro" >/dev/null
  cmake --build "$library/build" -j "$jobs" >/dev/null
  cmake --install "$library/build" >/dev/null
fi
# Builds of other sources or mends are of no more use.
find "$out" -maxdepth 1 -name 'allegro-*' ! -name "allegro-$key" ! -name allegro-source -exec rm -rf {} +

# 4. The game.
echo "== tulka.exe" >&2
test_option=OFF
[[ "$tests" == 1 ]] && test_option=ON
cmake -S "$root" --preset windows -B "$out/game" -DTULKA_WINDOWS_ALLEGRO="$library/install" \
  -DTULKA_HOST_BUILD="$host" -DTULKA_TESTS=$test_option >/dev/null
cmake --build "$out/game" -j "$jobs" >/dev/null

# 5. The zip: one folder, its files in a fixed order with fixed times, text
# with Windows line ends.
# The version, as the build took it from the top of debian/changelog.
version=$(sed -n 's/^#define TULKA_VERSION "\(.*\)"$/\1/p' "$host/generated/play/version.h")
name=tulka-$version-win64
stage=$scratch/$name
mkdir -p "$stage"
cp "$out/game/tulka.exe" "$host/Tulka.dat" "$stage/"
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }
crlf "$windows_dir/README.txt" "$stage/README.txt"
crlf "$root/LICENSE" "$stage/LICENSE.txt"
crlf "$library/src/docs/txt/license.txt" "$stage/LICENSE-allegro.txt"
crlf /usr/share/doc/mingw-w64-common/copyright "$stage/LICENSE-mingw-w64-runtime.txt"
crlf /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/LICENSE-gcc-runtime.txt"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
zip_path=$out/$name.zip
rm -f "$zip_path"
(cd "$scratch" && find "$name" -print | sort | zip -q -X -D -@ "$zip_path")
echo "$zip_path"
