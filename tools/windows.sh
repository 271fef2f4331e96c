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

export TZ=UTC LC_ALL=C

scratch=$(mktemp -d /tmp/tulka-windows.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
# Stopped by a signal (ctest ends a test past its time limit, a user presses
# Ctrl-C), the shell ends through its exit trap too.
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir -p "$out"

bash "$root/tools/setup.sh" windows >&2

# 2. The pack and the icons, from a native build of the same tree; with the
# tests, also the screen probe that reads the game's window under Wine, and
# the touch screens' pack, which the unit tests read.
# TULKA_WINDOWS_HOST names a native build that has them already (the test
# command's build/).
host=${TULKA_WINDOWS_HOST:-$out/host}
if [[ -z "${TULKA_WINDOWS_HOST:-}" ]]; then
  echo "== native pack and icons" >&2
  host_targets=(asset_pack icons)
  [[ "$tests" != 1 ]] || host_targets+=(screen_probe touch_pack)
  cmake -S "$root" --preset windows-host -B "$host" >/dev/null
  cmake --build "$host" -j "$jobs" --target "${host_targets[@]}" >/dev/null
fi

# A fixed time for every file of the zip and every time stamp of the build:
# that of the last commit, or of the release's day (as the build read it from
# debian/changelog) when there is no git.
release_date=$(sed -n 's/^#define TULKA_RELEASE_DATE "\(.*\)"$/\1/p' "$host/generated/play/version.h")
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null ||
  date -d "$release_date" +%s)}

# 3. The library, built once with the mends and kept (tools/library_build.sh).
library=$(bash "$root/tools/library_build.sh" "$out" "$windows_dir/mingw-w64-x86_64.cmake" "$windows_dir/allegro")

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
