// The test server: the game's site (tools/serve_web.mjs) with pages of the
// tests' own, each under a path of its own, and a host's page on another
// origin. Each run of the tests starts its own on free ports.

import fs from 'node:fs';
import path from 'node:path';

import {serveSite} from '../../../tools/serve_web.mjs';
import {FLAT_PACK, PROGRAM_DIR, SITE_DIR} from './build.mjs';
import {HEIGHT, WIDTH} from './facts.mjs';

// The pages of the game's origin, by the start of their path.
export const PAGES = {
  shipped: '/',  // the site as built, with the shipped pack
  flat: '/flat/',  // the flat pack
  damaged: '/damaged/',  // the flat pack cut short
  missing: '/missing/',  // no pack
  noProgram: '/no-program/',  // the flat pack and no tulka.wasm
  guest: '/guest/',  // the flat pack on a host's page, without an iframe
  programs: '/programs/',  // NAME.html runs the test program NAME
};
// The host's origin: the game in an iframe of its page.
export const EMBED = '/embed.html';

// The damaged pack: the flat pack cut short.
const DAMAGED_BYTES = 1000;
const flatBytes = fs.readFileSync(FLAT_PACK);
const HTML = 'text/html; charset=utf-8';
// A minimal page for a test program: what it prints, and how it ended.
const programPage = (name) => `<!doctype html><meta charset="utf-8"><title>${name}</title>
<canvas id="canvas" width="${WIDTH}" height="${HEIGHT}"></canvas>
<script>
window.Module = {canvas: document.getElementById('canvas'), printed: [], ended: null,
  print(text) { Module.printed.push(text); }, printErr(text) { Module.printed.push(text); },
  onExit(code) { Module.ended = code; }, onAbort(what) { Module.ended = 'abort: ' + what; }};
</script><script src="${name}.js"></script>`;
// A host's page that shows the game without an iframe, with a text field
// of its own above it.
const guestPage = fs.readFileSync(path.join(SITE_DIR, 'index.html'), 'utf8')
  .replace('<body>', '<body>\n<p><input id="host-field" aria-label="The host\'s field"></p>');

// What each page of the game's origin serves of `rest`, the path after its
// own start: as serveSite's route answers.
const SERVED = {
  programs: (rest) => (rest.endsWith('.html') ? {body: programPage(path.basename(rest, '.html')), type: HTML}
    : {file: path.join(PROGRAM_DIR, path.basename(rest))}),
  flat: (rest) => (rest === 'Tulka.dat' ? {file: FLAT_PACK} : undefined),
  damaged: (rest) => (rest === 'Tulka.dat'
    ? {body: flatBytes.subarray(0, DAMAGED_BYTES), type: 'application/octet-stream'} : undefined),
  missing: (rest) => (rest === 'Tulka.dat' ? null : undefined),
  noProgram: (rest) => (rest === 'tulka.wasm' ? null : SERVED.flat(rest)),
  guest: (rest) => (rest === 'index.html' ? {body: guestPage, type: HTML} : SERVED.flat(rest)),
};

// The site's files under each page of the tests; the shipped site at /.
export function route(pathname) {
  const page = Object.keys(SERVED).find((name) => pathname.startsWith(PAGES[name]));
  if (!page) return undefined;
  const rest = pathname.slice(PAGES[page].length) || 'index.html';
  const served = SERVED[page](rest);
  return served !== undefined ? served : {file: path.join(SITE_DIR, path.basename(rest))};
}

// The game's origin, and the host's.
const server = await serveSite(SITE_DIR, {route});
export const origin = `http://127.0.0.1:${server.address().port}`;
const host = await serveSite(SITE_DIR, {route: (pathname) => (pathname === EMBED ? {
  type: HTML,
  body: `<!doctype html><meta charset="utf-8"><title>A host</title>
<p id="outside" style="height: 60px; margin: 0">The host's own page.</p>
<iframe src="${origin}${PAGES.flat}" width="560" height="660" title="Tulka"></iframe>`,
} : null)});
export const hostOrigin = `http://127.0.0.1:${host.address().port}`;

// A page of the game's origin, by its name in PAGES and the rest of its path.
export const pageUrl = (name, rest = '') => `${origin}${PAGES[name]}${rest}`;

// A server of a case's own, which it may stop without harm to other cases:
// no new connections, and those open cut.
export function stopServer(own) {
  own.close();
  own.closeAllConnections();
}

export function closeServers() {
  stopServer(server);
  stopServer(host);
}
