#!/usr/bin/env bash
# The browser tests: builds the site, the test programs and the flat test
# pack (TULKA_WEB_TESTS=1 tools/web.sh), checks the zip, brings
# puppeteer-core from npm as tests/web/package-lock.json pins it, and runs
# tests/web/run.mjs in Debian's Chromium, Firefox and WebKitGTK.
# Usage: tests/web/run.sh [--built] [BROWSER...]   (default: chromium firefox webkit)
#   --built: build-web/ is built already.
#        tests/web/run.sh --case site|puppeteer|chromium|firefox|webkit
# runs one part on build-web/ as built, as the test command does (each a
# ctest test, tests/run): "site" checks the zip, the staged values, the
# site's server and Asyncify's list; "puppeteer" installs puppeteer-core, which a browser's
# part needs; a browser's name runs its table of cases.
# The last line of a browser's run is "web: N passed, M failed[, K skipped]".
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/build-web
# The native build with the pack and the screen probe (tools/web.sh).
host=${TULKA_WEB_HOST:-$out/host}

bash "$root/tools/setup.sh" web-test >&2
part=all
case ${1:-} in
  --case) part=$2 && shift 2 && set -- "$part" ;;
  --built) part=built && shift ;;
esac
if [[ "$part" == all ]]; then
  zip_path=$(TULKA_WEB_TESTS=1 bash "$root/tools/web.sh" "$out" | tail -n 1)
else
  zip_path=$(find "$out" -maxdepth 1 -name 'tulka-*-web.zip')
  [[ -f "$zip_path" ]] || { echo "web: $out holds no one zip: '$zip_path'" >&2; exit 1; }
fi

site() {
  # The zip: one folder holding the site as staged, the pack the native one.
  local name listing expected
  name=$(basename "$zip_path" .zip)
  listing=$(unzip -Z1 "$zip_path" | sort)
  expected=$(find "$out/site" -mindepth 1 -printf "$name/%P\n" | sort)
  [[ "$listing" == "$expected" ]] || { echo "web: the zip holds: $listing" >&2; exit 1; }
  unzip -p "$zip_path" "$name/Tulka.dat" | cmp - "$host/Tulka.dat"
  unzip -p "$zip_path" "$name/tulka.wasm" | cmp - "$out/game/tulka.wasm"
  echo "ok: the zip: the site as staged, the native pack"
  # The staged values: the files' sizes and digests are the files'.
  node "$root/tools/web_values.mjs" check "$out/site"
  echo "ok: the site's files are those its staged values name"
  # The site's server, with a table of bad requests; the check of Asyncify's
  # list; the staging tool's scripts.
  node --test "$root/tests/web/serve_web.test.mjs" "$root/tests/web/asyncify_paths.test.mjs" \
    "$root/tests/web/web_values.test.mjs" >&2
}

node_dir=$out/node
# puppeteer-core, installed again only when the lockfile changes.
puppeteer() {
  if ! cmp -s "$root/tests/web/package-lock.json" "$node_dir/package-lock.json"; then
    rm -rf "$node_dir"
    mkdir -p "$node_dir"
    cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$node_dir/"
    (cd "$node_dir" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error) >&2
  fi
  echo "ok: puppeteer-core $(sed -n 's/^ *"version": "\(.*\)",$/\1/p' "$node_dir/node_modules/puppeteer-core/package.json")"
}

browsers() {
  NODE_PATH=$node_dir/node_modules node "$root/tests/web/run.mjs" "$out" "$out/game/tests/web/flat/Tulka.dat" "$@"
}

case $part in
  site) site ;;
  puppeteer) puppeteer ;;
  all | built) site && puppeteer && browsers "$@" ;;
  *) browsers "$@" ;;
esac
