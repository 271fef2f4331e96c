#!/usr/bin/env bash
# Builds the game for the browser on Debian with its emscripten, and packs
# the site for hosts:
#   1. installs emscripten and zip with apt (tools/setup.sh web);
#   2. builds Tulka.dat and the icons natively, as the Linux build does;
#   3. gives the library's source a browser platform from
#      packaging/web/allegro/ (the platform's own files, copied into the
#      library's tree, and patches to the library's own files) and builds
#      it static with emcc, once (tools/library_build.sh);
#   4. builds tulka.js and tulka.wasm (and, with TULKA_WEB_TESTS=1, the
#      test-only programs);
#   5. stages the site in BUILD_DIR/site, with the build's values in
#      scripts of their own (tools/web_values.mjs: the game's window and the
#      files' sizes for the page, the files the service worker keeps and
#      their digests), and packs it as tulka-VERSION-web.zip, whose path is
#      the last line printed.
# Usage: tools/web.sh [BUILD_DIR]   (default: build-web/)
# Two runs from two folders give the same bytes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build-web}")
jobs=$(nproc)
web_dir=$root/packaging/web
tests=${TULKA_WEB_TESTS:-0}
EMSCRIPTEN_TOOLCHAIN=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake

export TZ=UTC LC_ALL=C
# Debian's emcc runs on Debian's python3 and, for its JavaScript optimiser,
# Debian's acorn: a python3 or node found first on the PATH (pyenv's, say)
# is slower to start, or does not look in Debian's module folder.
export EMSDK_PYTHON=/usr/bin/python3
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

scratch=$(mktemp -d /tmp/tulka-web.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$out"

bash "$root/tools/setup.sh" web >&2

# 2. The pack and the icons, from a native build of the same tree; with the
# tests, also the screen probe, which tells them the game's facts and the
# flat pack's colours; and window_size, which prints the game's window.
# TULKA_WEB_HOST names a native build that has them already (the test
# command's build/).
host=${TULKA_WEB_HOST:-$out/host}
if [[ -z "${TULKA_WEB_HOST:-}" ]]; then
  echo "== native pack and icons" >&2
  cmake -S "$root" --preset web-host -B "$host" >/dev/null
  host_targets=(asset_pack icons window_size)
  [[ "$tests" != 1 ]] || host_targets+=(screen_probe)
  cmake --build "$host" -j "$jobs" --target "${host_targets[@]}" >/dev/null
fi

# A fixed time for every file of the zip: that of the last commit, or of the
# release's day (as the build read it from debian/changelog) when there is
# no git.
release_date=$(sed -n 's/^#define TULKA_RELEASE_DATE "\(.*\)"$/\1/p' "$host/generated/play/version.h")
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null ||
  date -d "$release_date" +%s)}

# 3. The library, its build keyed by the compiler's version too, and built
# for size, as the game is (the web preset; PERFORMANCE.md).
library=$(bash "$root/tools/library_build.sh" "$out" "$EMSCRIPTEN_TOOLCHAIN" "$web_dir/allegro" \
  "$(emcc --version | sed -n 1p)" MinSizeRel)

# 4. The game.
echo "== tulka.js and tulka.wasm" >&2
test_option=OFF
[[ "$tests" == 1 ]] && test_option=ON
cmake -S "$root" --preset web -B "$out/game" -DTULKA_WEB_ALLEGRO="$library/install" \
  -DTULKA_TESTS=$test_option >/dev/null
cmake --build "$out/game" -j "$jobs" >/dev/null

# 5. The site: one folder, its files in a fixed order with fixed times.
# The version, as the build took it from the top of debian/changelog.
version=$(sed -n 's/^#define TULKA_VERSION "\(.*\)"$/\1/p' "$host/generated/play/version.h")
name=tulka-$version-web
stage=$scratch/$name
mkdir -p "$stage"
cp "$web_dir/index.html" "$web_dir/page.js" "$web_dir/README.txt" "$out/game/tulka.js" "$out/game/tulka.wasm" \
  "$host/Tulka.dat" "$stage/"
cp "$host/assets/icons/tulka-32.png" "$stage/icon.png"
# The icons the manifest names, icon-NAME.png: the icon build made them as
# tulka-NAME.png.
cp "$web_dir/manifest.webmanifest" "$web_dir/sw.js" "$stage/"
for icon in $(node -e 'for (const icon of JSON.parse(require("fs").readFileSync(0)).icons) console.log(icon.src)' \
                <"$web_dir/manifest.webmanifest"); do
  cp "$host/assets/icons/tulka-${icon#icon-}" "$stage/$icon"
done
cp "$root/LICENSE" "$stage/LICENSE.txt"
cp "$library/src/docs/txt/license.txt" "$stage/LICENSE-allegro.txt"
cp /usr/share/doc/emscripten/copyright "$stage/LICENSE-emscripten.txt"
# The build's values, each in a script the hand-written files load: the
# page's (the game's window, as the game defines it, and the files' sizes),
# then the worker's (every file the site keeps offline, that one too).
window=$("$host/packaging/window_size")
read -r window_w window_h <<<"$window"
node "$root/tools/web_values.mjs" page "$stage" "$window_w" "$window_h"
node "$root/tools/web_values.mjs" worker "$stage"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
rm -rf "$out/site"
cp -a "$stage" "$out/site"
zip_path=$out/$name.zip
rm -f "$zip_path"
(cd "$scratch" && find "$name" -print | sort | zip -q -X -D -@ "$zip_path")
echo "$zip_path"
