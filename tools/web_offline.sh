#!/usr/bin/env bash
# Writes into a staged site's sw.js (packaging/web/sw.js) the files the game
# needs, which the service worker keeps for playing offline: every file of
# the site but the worker itself and the text for people (README.txt, the
# licences); and a hash of their names and contents, which names the
# worker's cache, so that a build that changes any of them gets a new one.
# tools/web.sh runs it as it stages the site; the browser tests run it on a
# copy of the site they change.
# Usage: tools/web_offline.sh SITE_DIR
set -euo pipefail
site=${1:?usage: tools/web_offline.sh SITE_DIR}
worker=$site/sw.js
HASH_CHARS=16
export LC_ALL=C

mapfile -t files < <(cd "$site" && find . -maxdepth 1 -type f ! -name sw.js ! -name '*.txt' -printf '%P\n' | sort)
build=$(cd "$site" && sha256sum -- "${files[@]}" | sha256sum | cut -c "1-$HASH_CHARS")
list=$(printf '"%s", ' "${files[@]}")
if ! grep -q '^const FILES = .*;$' "$worker" || ! grep -q '^const BUILD = .*;$' "$worker"; then
  echo "web_offline.sh: $worker has no FILES or BUILD line" >&2
  exit 1
fi
sed -i -e "s|^const FILES = .*;\$|const FILES = [${list%, }];|" -e "s|^const BUILD = .*;\$|const BUILD = '$build';|" \
  "$worker"
