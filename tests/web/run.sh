#!/usr/bin/env bash
# The browser tests: builds the site, the test programs and the flat test
# pack (TULKA_WEB_TESTS=1 tools/web.sh), checks the zip, brings
# puppeteer-core from npm as tests/web/package-lock.json pins it, and runs
# the case files of tests/web/cases/ in Debian's Chromium, Firefox and
# WebKitGTK (tests/web/run.mjs), one after another.
# Usage: tests/web/run.sh [--built] [ENGINE[.CASES]...]
#   (default: every case file in chromium, firefox and webkit)
#   --built: build-web/ is built already;
#   ENGINE: every case file in that engine; ENGINE.CASES: one case file
#   (chromium.touch runs tests/web/cases/touch.mjs in Chromium).
#        tests/web/run.sh --case site|puppeteer|ENGINE.CASES
# runs one part on build-web/ as built, as the test command does (each a
# ctest test, tests/run): "site" checks the zip, the staged values, the
# site's server and Asyncify's list; "puppeteer" installs puppeteer-core,
# which the browsers need; ENGINE.CASES runs one case file in one engine.
# Each case file's run ends with "web: N passed, M failed[, K skipped]".
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/build-web
# The native build with the pack and the screen probe (tools/web.sh).
host=${TULKA_WEB_HOST:-$out/host}
engines=(chromium firefox webkit)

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

# One case file in one engine: ENGINE.CASES.
cases() {
  WEB_BUILD=$out TULKA_WEB_HOST=$host NODE_PATH=$node_dir/node_modules \
    node "$root/tests/web/run.mjs" "${1%%.*}" "${1#*.}"
}

# Each ENGINE.CASES named, and every case file of each ENGINE named, one
# after another; then the ones that failed.
browsers() {
  local name file failed=() ran=0
  local -a wanted=()
  (($# > 0)) || set -- "${engines[@]}"
  for name in "$@"; do
    if [[ "$name" == *.* ]]; then
      wanted+=("$name")
    else
      for file in "$root"/tests/web/cases/*.mjs; do
        wanted+=("$name.$(basename "$file" .mjs)")
      done
    fi
  done
  for name in "${wanted[@]}"; do
    ran=$((ran + 1))
    cases "$name" || failed+=("$name")
  done
  if ((${#failed[@]} > 0)); then
    echo "web: ${#failed[@]} of $ran case files failed: ${failed[*]}"
    return 1
  fi
  echo "web: $ran case files passed"
}

case $part in
  site) site ;;
  puppeteer) puppeteer ;;
  all | built) site && puppeteer && browsers "$@" ;;
  *.*) cases "$part" ;;
  *) echo "web: no part $part: site, puppeteer or ENGINE.CASES" >&2 && exit 2 ;;
esac
