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

# A fixed time for every file of the zip and every time stamp of the build:
# that of the last commit, or of the release when there is no git.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null ||
  date -d "$(dpkg-parsechangelog -l "$root/debian/changelog" -S Date)" +%s)}
export TZ=UTC LC_ALL=C

scratch=$(mktemp -d /tmp/tulka-windows.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$out"

bash "$root/tools/setup.sh" windows >&2

# 2. The pack and the icons, from a native build of the same tree.
echo "== native pack and icons" >&2
cmake -S "$root" --preset windows-host -B "$out/host" >/dev/null
cmake --build "$out/host" -j "$jobs" --target asset_pack icons >/dev/null

# 3. The library, from the source that every build of it shares.
tarball=$(bash "$root/tools/library_source.sh")

# The build is keyed by what goes into it: tarball, mends, toolchain file
# and the options below.
LIBRARY_OPTIONS=(-DCMAKE_BUILD_TYPE=Release -DSHARED=off -DWANT_EXAMPLES=off -DWANT_TOOLS=off -DWANT_TESTS=off
  -DWANT_DOCS=off -DWANT_ALLEGROGL=off -DWANT_LOADPNG=off -DWANT_LOGG=off -DWANT_JPGALLEG=off)
key=$({
  sha256sum "$tarball" "$windows_dir"/allegro/*.patch "$windows_dir/mingw-w64-x86_64.cmake" |
    cut -d ' ' -f 1
  echo "${LIBRARY_OPTIONS[*]}"
} | sha256sum | cut -c 1-16)
library=$out/allegro-$key
if [[ ! -f "$library/install/lib/liballeg.a" ]]; then
  echo "== building the library for Win64 (once; kept in $library)" >&2
  rm -rf "$library"
  mkdir -p "$library/src"
  tar -xzf "$tarball" -C "$library/src" --strip-components=1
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
find "$out" -maxdepth 1 -name 'allegro-*' ! -name "allegro-$key" -exec rm -rf {} +

# 4. The game.
echo "== tulka.exe" >&2
test_option=OFF
[[ "$tests" == 1 ]] && test_option=ON
cmake -S "$root" --preset windows -B "$out/game" -DTULKA_WINDOWS_ALLEGRO="$library/install" \
  -DTULKA_HOST_BUILD="$out/host" -DTULKA_TESTS=$test_option >/dev/null
cmake --build "$out/game" -j "$jobs" >/dev/null

# 5. The zip: one folder, its files in a fixed order with fixed times, text
# with Windows line ends.
# The version, as the build took it from the top of debian/changelog.
version=$(sed -n 's/^#define TULKA_VERSION "\(.*\)"$/\1/p' "$out/host/generated/play/version.h")
name=tulka-$version-win64
stage=$scratch/$name
mkdir -p "$stage"
cp "$out/game/tulka.exe" "$out/host/Tulka.dat" "$stage/"
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }
for text in README.txt LICENSE-gcc-runtime.txt LICENSE-mingw-w64-runtime.txt; do
  crlf "$windows_dir/$text" "$stage/$text"
done
crlf "$root/LICENSE" "$stage/LICENSE.txt"
crlf "$library/src/docs/txt/license.txt" "$stage/LICENSE-allegro.txt"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
zip_path=$out/$name.zip
rm -f "$zip_path"
(cd "$scratch" && find "$name" -print | sort | zip -q -X -D -@ "$zip_path")
echo "$zip_path"
