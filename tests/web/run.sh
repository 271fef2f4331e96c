#!/usr/bin/env bash
# The browser tests: builds the site and the test programs
# (TULKA_WEB_TESTS=1 tools/web.sh), checks the zip, paints the flat test
# pack, brings puppeteer-core from npm as tests/web/package-lock.json pins
# it, and runs tests/web/run.mjs in Debian's Chromium, Firefox and WebKitGTK.
# Usage: tests/web/run.sh [BROWSER...]   (default: chromium firefox webkit)
# The last line is "web: N passed, M failed[, K skipped]".
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/build-web

bash "$root/tools/setup.sh" web-test >&2
zip_path=$(TULKA_WEB_TESTS=1 bash "$root/tools/web.sh" "$out" | tail -n 1)

# The zip: one folder holding the site as staged, the pack the native one.
name=$(basename "$zip_path" .zip)
listing=$(unzip -Z1 "$zip_path" | sort)
expected=$(find "$out/site" -mindepth 1 -printf "$name/%P\n" | sort)
[[ "$listing" == "$expected" ]] || { echo "web: the zip holds: $listing" >&2; exit 1; }
unzip -p "$zip_path" "$name/Tulka.dat" | cmp - "$out/host/Tulka.dat"
unzip -p "$zip_path" "$name/tulka.wasm" | cmp - "$out/game/tulka.wasm"

# The flat pack, in the colours that the native screen probe tells (the
# build writes them into it from tests/e2e/flat_colours.txt).
probe=$out/host/tests/screen/screen_probe
flat=$out/flat/Tulka.dat
mkdir -p "$out/flat"
if [[ ! -f "$flat" || "$probe" -nt "$flat" || "$root/assets/pack.txt" -nt "$flat" ]]; then
  mapfile -t colours < <("$probe" facts | sed -n 's/^FLAT\[\(.*\)\]=/\1=/p')
  bash "$root/tests/e2e/make_flat_pack.sh" "$flat" "${colours[@]}"
fi

# puppeteer-core, installed again only when the lockfile changes.
node_dir=$out/node
if ! cmp -s "$root/tests/web/package-lock.json" "$node_dir/package-lock.json"; then
  rm -rf "$node_dir"
  mkdir -p "$node_dir"
  cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$node_dir/"
  (cd "$node_dir" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error) >&2
fi
# The site's server, with a table of bad requests; the check of Asyncify's list.
node --test "$root/tests/web/serve_web.test.mjs" "$root/tests/web/asyncify_paths.test.mjs" >&2
NODE_PATH=$node_dir/node_modules node "$root/tests/web/run.mjs" "$out" "$flat" "$@"
