// The test server: the game's site (tools/serve_web.mjs) with pages of the
// tests' own, each under a path of its own, and a host's page on another
// origin. Each run of the tests starts its own on free ports. Hosts that
// fail take a token in their path, of the case's own (freshToken), so that
// a case run again meets them as new.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {serveSite} from '../../../tools/serve_web.mjs';
import {writePageValues, writeWorkerFiles} from '../../../tools/web_values.mjs';
import {FLAT_PACK, PROGRAM_DIR, SITE_DIR} from './build.mjs';
import {HEIGHT, WIDTH} from './facts.mjs';

// The pages of the game's origin, by the start of their path.
export const PAGES = {
  shipped: '/',  // the site as built, with the shipped pack
  flat: '/flat/',  // the flat pack
  damaged: '/damaged/',  // TOKEN/: the flat pack cut short, until its host is mended
  missing: '/missing/',  // TOKEN/: no pack, until its host is mended
  gone: '/gone/',  // TOKEN/: no tulka.wasm
  down: '/down/',  // TOKEN/: tulka.wasm answered 503, for good
  flaky: '/flaky/',  // ROW.TOKEN/: each file the page fetches failed twice, as the row of FLAKY says
  fault: '/fault/',  // NAME/: page.js with the fault NAME of FAULTS
  guest: '/guest/',  // the flat pack on a host's page, without an iframe
  programs: '/programs/',  // NAME.html runs the test program NAME
};
// The host's origin: the game in an iframe of its page.
export const EMBED = '/embed.html';

// A site staged again after a change, as a build stages it: its values for
// the page, then the worker's files and digests.
export function stageSite(dir) {
  writePageValues(dir, WIDTH, HEIGHT);
  writeWorkerFiles(dir);
}
// Folders made for the run, removed at its end.
const scratch = [];
function scratchFolder(name) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `tulka-${name}.`));
  scratch.push(dir);
  return dir;
}
// The site with the flat pack in place of the shipped one, staged as a
// build of it would be: its values and digests are its own, so that the
// page takes its files whole and the offline worker keeps them.
export const FLAT_SITE = scratchFolder('flat-site');
fs.cpSync(SITE_DIR, FLAT_SITE, {recursive: true});
fs.copyFileSync(FLAT_PACK, path.join(FLAT_SITE, 'Tulka.dat'));
stageSite(FLAT_SITE);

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
// The page with every value its progress bar takes kept in window.shares
// (its value is its attribute), and the times it fetched each file in
// window.fetched, from before its own script runs. A browser may take the
// first request of a file from its preload, or make one of its own.
const RECORDER = `<script>
window.shares = [];
new MutationObserver((changes) => {
  for (const change of changes) {
    if (change.target.id === 'progress' && !window.Module?.frames) window.shares.push(change.target.value);
  }
}).observe(document, {subtree: true, attributes: true, attributeFilter: ['value']});
window.fetched = {};
const fetchOfPage = window.fetch;
window.fetch = function (input, init) {
  const file = String(input.url ?? input).split('/').pop();
  window.fetched[file] = (window.fetched[file] ?? 0) + 1;
  return fetchOfPage.call(this, input, init);
};
</script>`;
const recordingPage = fs.readFileSync(path.join(SITE_DIR, 'index.html'), 'utf8')
  .replace('<script src="page-values.js">', `${RECORDER}\n<script src="page-values.js">`);

// The files the page fetches itself, before the first frame.
export const FETCHED = ['tulka.js', 'tulka.wasm', 'Tulka.dat'];
// How a flaky host fails the first two requests of each file the page
// fetches: a preload may take the first.
const FLAKY_FAILURES = 2;
export const FLAKY = {
  '503': {words: 'a 503 answer', answer: () => ({status: 503})},
  'cut': {words: 'the connection cut half way through the file', answer: (file) => ({file, cut: 0.5})},
};
// What each fault of the page's own script is: page.js changed so.
export const FAULTS = {
  thrown: {words: 'an error thrown as it starts', change: (js) => `throw new Error('a fault of the page');\n${js}`},
  unparsable: {words: 'a script the browser cannot parse', change: (js) => `${js}\n}{`},
};
// Hosts whose pack has been mended, as PAGE/TOKEN; requests of a flaky
// host, by ROW.TOKEN/FILE.
export const mended = new Set();
const flakyRequests = new Map();
let tokens = 0;
export const freshToken = () => `t${++tokens}`;

// What each page of the game's origin serves of `rest`, the path after its
// own start: as serveSite's route answers; undefined serves the flat site's.
const tokened = (rest) => [rest.slice(0, rest.indexOf('/')), rest.slice(rest.indexOf('/') + 1) || 'index.html'];
const failing = (serve) => (rest) => {
  const [token, file] = tokened(rest);
  return file === 'index.html' ? {body: recordingPage, type: HTML} : serve(file, token);
};
const SERVED = {
  programs: (rest) => (rest.endsWith('.html') ? {body: programPage(path.basename(rest, '.html')), type: HTML}
    : {file: path.join(PROGRAM_DIR, path.basename(rest))}),
  flat: () => undefined,
  // A damaged pack the browser may keep for an hour: Try again must ask
  // past it.
  damaged: failing((file, token) => (file === 'Tulka.dat' && !mended.has(`damaged/${token}`) ? {
    body: flatBytes.subarray(0, DAMAGED_BYTES), type: 'application/octet-stream',
    headers: {'Cache-Control': 'max-age=3600'},
  } : undefined)),
  missing: failing((file, token) => (file === 'Tulka.dat' && !mended.has(`missing/${token}`) ? null : undefined)),
  gone: failing((file) => (file === 'tulka.wasm' ? null : undefined)),
  down: failing((file) => (file === 'tulka.wasm' ? {status: 503} : undefined)),
  flaky: failing((file, token) => {
    const key = `${token}/${file}`;
    flakyRequests.set(key, (flakyRequests.get(key) ?? 0) + 1);
    return FETCHED.includes(file) && flakyRequests.get(key) <= FLAKY_FAILURES
      ? FLAKY[token.split('.')[0]].answer(path.join(FLAT_SITE, file)) : undefined;
  }),
  fault: (rest) => {
    const [name, file] = tokened(rest);
    return file === 'page.js' ? {body: FAULTS[name].change(fs.readFileSync(path.join(FLAT_SITE, file), 'utf8')),
                                 type: 'text/javascript; charset=utf-8'} : undefined;
  },
  guest: (rest) => (rest === 'index.html' ? {body: guestPage, type: HTML} : undefined),
};

// The site's files under each page of the tests; the shipped site at /.
export function route(pathname) {
  const page = Object.keys(SERVED).find((name) => pathname.startsWith(PAGES[name]));
  if (!page) return undefined;
  const rest = pathname.slice(PAGES[page].length) || 'index.html';
  const served = SERVED[page](rest);
  return served !== undefined ? served : {file: path.join(FLAT_SITE, path.basename(rest))};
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
  for (const dir of scratch) fs.rmSync(dir, {recursive: true, force: true});
}

// A copy of the flat site on a server of its own, which a case may change
// as a host's deploy does, and take down (`down`: every request cut, as
// with no network) without harm to other cases. `own(pathname, asked)`
// answers as serveSite's route.
export async function ownSite(own = () => undefined) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tulka-site.'));
  fs.cpSync(FLAT_SITE, dir, {recursive: true});
  const site = {dir, down: false};
  site.server = await serveSite(dir, {route: (pathname, asked) => (site.down ? {drop: true} : own(pathname, asked))});
  site.url = `http://127.0.0.1:${site.server.address().port}/`;
  site.close = () => {
    stopServer(site.server);
    fs.rmSync(dir, {recursive: true, force: true});
  };
  return site;
}
