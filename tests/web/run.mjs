// The browser tests: one table of cases, run in Debian's Chromium (through
// the DevTools protocol) and Firefox (through WebDriver BiDi) by
// puppeteer-core, and in WebKitGTK (through classic WebDriver, by
// webdriver.mjs). Each case drives the real page with real mouse and key
// events and reads the canvas's pixels, with the flat-colour pack of the
// end-to-end tests as they read screenshots; the test programs (the
// timer's rate, the simulation's tables) run in the browsers too and are
// read from their pages.
//
// Usage: node tests/web/run.mjs BUILD_DIR FLAT_PACK [BROWSER...]
//   BUILD_DIR: what tools/web.sh built (site/, game/tests/web/, and in host/,
//              or in TULKA_WEB_HOST, the native build whose screen probe
//              and version header tell the game's facts)
//   FLAT_PACK: the flat-colour pack (tests/e2e/make_flat_pack.sh)
//   BROWSER:   chromium, firefox, webkit (default: all three)
// WEB_CASES, a regular expression, runs only the cases it matches; with
// WEB_SHOTS=DIR each browser leaves its screenshots there. Prints PASS,
// FAIL or SKIP (what a browser cannot be made to do) for each case in each
// browser, and last "web: N passed, M failed[, K skipped]".

import {execFileSync} from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import process from 'node:process';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

import {serveSite} from '../../tools/serve_web.mjs';
import {launch as launchWebKit, Unsupported} from './webdriver.mjs';

// Through require, which looks in NODE_PATH (tests/web/run.sh installs it there).
const puppeteer = createRequire(import.meta.url)('puppeteer-core');

const [buildDir, flatPack, ...asked] = process.argv.slice(2).map((a, i) => (i < 2 ? path.resolve(a) : a));
const BROWSERS = asked.length > 0 ? asked : ['chromium', 'firefox', 'webkit'];
const siteDir = path.join(buildDir, 'site');
const programDir = path.join(buildDir, 'game', 'tests', 'web');
const shotsDir = process.env.WEB_SHOTS ? path.resolve(process.env.WEB_SHOTS) : null;
const only = process.env.WEB_CASES ? new RegExp(process.env.WEB_CASES) : null;
if (shotsDir) fs.mkdirSync(shotsDir, {recursive: true});

// ---- What the game draws, as the tests expect it.

// The game's own numbers and colours, and the flat pack's, as the screen
// probe of the native build (tools/web.sh) tells them.
const hostDir = process.env.TULKA_WEB_HOST || path.join(buildDir, 'host');
const FACTS = new Map(execFileSync(path.join(hostDir, 'tests', 'screen', 'screen_probe'), ['facts'],
  {encoding: 'utf8'}).split('\n').filter((line) => line.includes('='))
  .map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)]));
function fact(name) {
  if (!FACTS.has(name)) throw new Error(`the screen probe tells no ${name}`);
  return FACTS.get(name);
}
const rgb = (text) => text.split(',').map(Number);
// The game's window, which the canvas holds pixel for pixel.
const WIDTH = Number(fact('WINDOW_W'));
const HEIGHT = Number(fact('WINDOW_H'));
const FLAT = Object.fromEntries([...FACTS].filter(([name]) => name.startsWith('FLAT['))
  .map(([name, value]) => [name.slice('FLAT['.length, -1), rgb(value)]));
const WHITE = rgb(fact('INK[version]'));
const SHOT = rgb(fact('INK[shot]'));
const CHARGED = rgb(fact('INK[full_bar]'));  // the charge bar above 10
const CHARGE_PROBE = [488, 469];  // a pixel the bar covers from a charge of 11 up
const FIELD_PROBE = [5, 470];
const TITLE_PROBE = [24, 149];
const GAME_OVER_PROBE = [5, 300];
// "Version: VERSION" in the library's 8 x 8 font at (25, 150).
const VERSION = fs.readFileSync(path.join(hostDir, 'generated', 'play', 'version.h'), 'utf8')
  .match(/#define TULKA_VERSION "(.*)"/)[1];
const VERSION_BOX = [25, 150, 8 * `Version: ${VERSION}`.length, 8];
// A digit's colour is read 12 pixels into its cell, on row 510.
const SCORE_CELLS = [0, 26, 52, 78];
const MINES_CELLS = [420];
const DIGIT_ROW = 510;
const START_SCORE = 1;  // a new game's score
// Marchers: their bodies' colours and size, and the most they move in a
// millisecond (1.1 pixels a tick).
const BODIES = [0, 1, 2, 3].map((kind) => FLAT[`marcher_${kind}`]);
const BODY = [26, 30];
const FASTEST_MARCHER_PX_PER_MS = 1.1 / 10;
// A new marcher's body comes down from above the field to this row before
// it can show whole.
const SPAWN_REACH = 40;
// A click aims this far into a marcher's body from its top-left corner:
// inside its hit box while the marcher moves on by up to 28 pixels.
const AIM = [13, 28];
const KILL_TRIES = 3;
const HIDDEN_MS = 10000;
// The timer's rate, within one per cent.
const TICKS_PER_SECOND = 100;
const TIMER_TOLERANCE = 0.01;

// ---- Pages and servers.

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
class Failure extends Error {}
function check(ok, what) {
  if (!ok) throw new Failure(what);
}
const same = (a, b) => a && b && a[0] === b[0] && a[1] === b[1] && a[2] === b[2];

async function waitFor(what, test, ms = 5000, every = 20) {
  const end = Date.now() + ms;
  let seen;
  while (Date.now() < end) {
    seen = await test();
    if (seen && seen.ok !== false) return seen;
    await sleep(every);
  }
  throw new Failure(`${what}: not within ${ms} ms${seen?.why ? ` (${seen.why})` : ''}`);
}

// The damaged pack: the flat pack cut short.
const DAMAGED_BYTES = 1000;
const flatBytes = fs.readFileSync(flatPack);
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
const guestPage = fs.readFileSync(path.join(siteDir, 'index.html'), 'utf8')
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
const recordingPage = fs.readFileSync(path.join(siteDir, 'index.html'), 'utf8')
  .replace('<script src="page-values.js">', `${RECORDER}\n<script src="page-values.js">`);
const HTML = 'text/html; charset=utf-8';

// The site staged again after a change, as a build stages it: its values
// for the page, then the worker's files and digests.
const VALUES_TOOL = fileURLToPath(new URL('../../tools/web_values.mjs', import.meta.url));
function stageSite(dir) {
  execFileSync('node', [VALUES_TOOL, 'page', dir, String(WIDTH), String(HEIGHT)]);
  execFileSync('node', [VALUES_TOOL, 'worker', dir]);
}
// Folders made for the run, removed at its end.
const scratch = [];
// The site with the flat pack in place of the shipped one, staged as a
// build of it would be: its values and digests are its own, so that the
// offline worker keeps it.
const flatSite = fs.mkdtempSync(path.join(os.tmpdir(), 'tulka-flat-site.'));
scratch.push(flatSite);
fs.cpSync(siteDir, flatSite, {recursive: true});
fs.copyFileSync(flatPack, path.join(flatSite, 'Tulka.dat'));
stageSite(flatSite);

// The files the page fetches itself, before the first frame.
const FETCHED = ['tulka.js', 'tulka.wasm', 'Tulka.dat'];
// How a flaky host fails the first two requests of each file the page
// fetches: a preload may take the first.
const FLAKY = {
  '503': {words: 'a 503 answer', answer: () => ({status: 503})},
  'cut': {words: 'the connection cut half way through the file', answer: (file) => ({file, cut: 0.5})},
};
const FLAKY_FAILURES = 2;
// Requests of hosts whose answers change, by their path: KIND/TOKEN/FILE.
const requests = new Map();
// KIND/TOKEN of the hosts whose pack has been mended.
const mended = new Set();
// What each fault of the page's own script is: page.js changed so.
const FAULTS = {
  thrown: {words: 'an error thrown as it starts', change: (js) => `throw new Error('a fault of the page');\n${js}`},
  unparsable: {words: 'a script the browser cannot parse', change: (js) => `${js}\n}{`},
};

// The game's site, with the pack chosen by the first part of the path:
// /flat/ the flat pack; / the shipped one; /guest/ the flat pack on a
// host's page. Hosts that
// fail, each under a token of the case's own (its browser, its row):
// /damaged/TOKEN/ has that pack cut short, /missing/TOKEN/ none, each
// until its host has mended it; /flaky/ROW.TOKEN/ fails the first two
// requests of each file the page fetches as the row of FLAKY says; /down/TOKEN/
// answers tulka.wasm with 503 for good, /gone/TOKEN/ with 404. /fault/NAME/
// has the fault NAME of FAULTS in page.js. /programs/NAME.html runs a test
// program.
function route(pathname) {
  const [, first, rest] = pathname.match(/^\/([^/]*)\/?(.*)$/);
  if (first === 'programs') {
    const name = path.basename(rest, '.html');
    return rest.endsWith('.html') ? {body: programPage(name), type: HTML}
      : {file: path.join(programDir, path.basename(rest))};
  }
  const flat = (file) => ({file: path.join(flatSite, path.basename(file || 'index.html'))});
  if (['damaged', 'missing', 'flaky', 'down', 'gone'].includes(first)) {
    const [, token, file] = rest.match(/^([^/]*)\/?(.*)$/);
    const key = `${first}/${token}/${file}`;
    requests.set(key, (requests.get(key) ?? 0) + 1);
    if (file === '' || file === 'index.html') return {body: recordingPage, type: HTML};
    if (first === 'flaky' && FETCHED.includes(file) && requests.get(key) <= FLAKY_FAILURES) {
      return FLAKY[token.split('.')[0]].answer(flat(file).file);
    }
    if (first === 'down' && file === 'tulka.wasm') return {status: 503};
    if (first === 'gone' && file === 'tulka.wasm') return null;
    if (file === 'Tulka.dat' && !mended.has(`${first}/${token}`)) {
      // A damaged pack the browser may keep for an hour: Try again must
      // ask past it.
      return first === 'missing' ? null : first === 'damaged' ? {
        body: flatBytes.subarray(0, DAMAGED_BYTES), type: 'application/octet-stream',
        headers: {'Cache-Control': 'max-age=3600'},
      } : flat(file);
    }
    return flat(file);
  }
  if (first === 'fault') {
    const [, name, file] = rest.match(/^([^/]*)\/?(.*)$/);
    if (file === 'page.js') {
      return {body: FAULTS[name].change(fs.readFileSync(path.join(flatSite, 'page.js'), 'utf8')),
              type: 'text/javascript; charset=utf-8'};
    }
    return flat(file);
  }
  if (!['flat', 'guest'].includes(first)) return undefined;
  if (first === 'guest' && (rest === '' || rest === 'index.html')) return {body: guestPage, type: HTML};
  return flat(rest);
}
const server = await serveSite(siteDir, {route});
const origin = `http://127.0.0.1:${server.address().port}`;
// A host's page on another origin, with the game in an iframe.
const host = await serveSite(siteDir, {route: (pathname) => (pathname === '/embed.html' ? {
  type: 'text/html; charset=utf-8',
  body: `<!doctype html><meta charset="utf-8"><title>A host</title>
<p id="outside" style="height: 60px; margin: 0">The host's own page.</p>
<iframe src="${origin}/flat/" width="560" height="660" title="Tulka"></iframe>`,
} : null)});
const hostOrigin = `http://127.0.0.1:${host.address().port}`;

// ---- The browsers.

const profiles = [];
function freshProfile() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tulka-browser.'));
  profiles.push(dir);
  return dir;
}
const LAUNCH = {
  // The flags keep Chromium off the network, which this machine closes;
  // root needs --no-sandbox.
  chromium: () => puppeteer.launch({
    executablePath: '/usr/bin/chromium', headless: true, userDataDir: freshProfile(),
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  }),
  // puppeteer's own preferences keep Firefox off the network.
  firefox: () => puppeteer.launch({browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true,
                                   userDataDir: freshProfile()}),
  // On an Xvfb of its own; each context is a MiniBrowser with an ephemeral profile.
  webkit: () => launchWebKit(),
};

// One page of the game (or of a test program) in a browser context of its
// own, with what it printed and asked for.
class Game {
  // `prepare(page)`, if given, runs before the page is opened.
  static async open(browser, url, viewport = {width: 620, height: 720}, prepare = async () => {}) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const game = new Game(context, page, (await browser.version()).split('/')[0].toLowerCase());
    game.watch(page);
    await page.setViewport(viewport);
    await prepare(page);
    await page.goto(url);
    return game;
  }

  constructor(context, page, browserName) {
    this.context = context;
    this.page = page;
    this.browserName = browserName;
    this.frame = page.mainFrame();
    this.printed = [];
    this.requests = [];
    this.box = null;  // the canvas on the page, once the page is laid out
  }

  // Keeps what the page prints and asks for.
  watch(page) {
    // The tests' own reading of the canvas draws a warning from Chromium.
    page.on('console', (m) => /willReadFrequently/.test(m.text()) || this.printed.push(`${m.type()}: ${m.text()}`));
    page.on('pageerror', (e) => this.printed.push(`pageerror: ${e.message}`));
    page.on('request', (r) => this.requests.push(r.url()));
  }

  // Another page of the game in the same context, as a second tab is.
  async beside(url) {
    const page = await this.context.newPage();
    const game = new Game(this.context, page, this.browserName);
    game.watch(page);
    await page.goto(url);
    return game;
  }

  // The page closed, and the game opened again in a new one of the same
  // context, as a player does.
  async reopen(url) {
    const page = await this.context.newPage();
    await this.page.close();
    this.page = page;
    this.frame = page.mainFrame();
    this.box = null;
    this.watch(page);
    await page.goto(url);
  }

  close() {
    return this.context.close();
  }

  evaluate(fn, ...args) {
    return this.frame.evaluate(fn, ...args);
  }

  // The game's frames shown so far (index.html's counter).
  frames() {
    return this.evaluate(() => window.Module?.frames ?? 0);
  }

  async started() {
    await waitFor('the first frame', async () => (await this.frames()) > 0, 20000, 50);
  }

  // Pixels of the canvas's own image as [r, g, b].
  pixel(x, y) {
    return this.evaluate((x, y) => Array.from(
      document.getElementById('canvas').getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3)), x, y);
  }

  waitForPixel([x, y], rgb, what, ms = 5000) {
    return waitFor(what, async () => {
      const seen = await this.pixel(x, y);
      return {ok: same(seen, rgb), why: `(${x}, ${y}) is ${seen}, not ${rgb}`};
    }, ms);
  }

  // How many pixels of the colour lie in the rectangle.
  count(rgb, [x, y, w, h]) {
    return this.evaluate((rgb, x, y, w, h) => {
      const d = document.getElementById('canvas').getContext('2d').getImageData(x, y, w, h).data;
      let n = 0;
      for (let i = 0; i < d.length; i += 4) n += d[i] === rgb[0] && d[i + 1] === rgb[1] && d[i + 2] === rgb[2];
      return n;
    }, rgb, x, y, w, h);
  }

  // The top-left corners of the marchers' bodies wholly on the field, by
  // runs of a body colour one body wide. The page keeps when it read them
  // (window.readAt).
  marchers() {
    return this.evaluate((bodies, [bodyW, bodyH]) => {
      const d = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 480, 480).data;
      window.readAt = performance.now();
      const at = (x, y) => (x < 0 || y < 0 || x >= 480 || y >= 480 ? -1
        : (d[(y * 480 + x) * 4] << 16) | (d[(y * 480 + x) * 4 + 1] << 8) | d[(y * 480 + x) * 4 + 2]);
      const colours = bodies.map(([r, g, b]) => (r << 16) | (g << 8) | b);
      const found = [];
      for (let y = 1; y + bodyH <= 480; ++y) {
        for (let x = 0; x + bodyW <= 480; ++x) {
          const c = at(x, y);
          if (!colours.includes(c) || at(x - 1, y) === c || at(x, y - 1) === c || at(x + bodyW, y) === c) continue;
          let w = 0;
          while (at(x + w, y) === c) ++w;
          let h = 0;
          while (at(x, y + h) === c) ++h;
          if (w === bodyW && h >= bodyH) found.push([x, y]);
        }
      }
      return found;
    }, BODIES, BODY);
  }

  // A number drawn in the flat pack's digits in the given cells, or null.
  // The cells are read from one frame: read one by one, 9 turning to 10
  // could read as 0.
  async number(cells) {
    const pixels = await this.evaluate((xs, y) => {
      const context = document.getElementById('canvas').getContext('2d');
      return xs.map((x) => Array.from(context.getImageData(x + 12, y, 1, 1).data.slice(0, 3)));
    }, cells, DIGIT_ROW);
    let text = '';
    for (const p of pixels) {
      const digit = [...Array(10).keys()].find((d) => same(p, FLAT[`digit_${d}`]));
      if (digit !== undefined) text += digit;
    }
    return text ? Number(text) : null;
  }

  score() {
    return this.number(SCORE_CELLS);
  }

  mines() {
    return this.number(MINES_CELLS);
  }

  // Where a pixel of the canvas is on the page, for the mouse.
  async at(x, y) {
    if (!this.box) {
      const canvas = await this.frame.$('#canvas');
      this.box = await canvas.boundingBox();
      await canvas.dispose();
    }
    return [this.box.x + (x + 0.5) * this.box.width / WIDTH, this.box.y + (y + 0.5) * this.box.height / HEIGHT];
  }

  async move(x, y) {
    await this.page.mouse.move(...await this.at(x, y));
  }

  // A click at a pixel of the canvas: by default a quick one, the press and
  // the release sent at once.
  async click(x, y, {button = 'left'} = {}) {
    await this.page.mouse.click(...await this.at(x, y), {button});
  }

  // From the title into a game.
  async play() {
    await this.waitForPixel(TITLE_PROBE, FLAT.title, 'the title');
    await this.click(300, 380);
    await this.waitForPixel(FIELD_PROBE, FLAT.field, 'the field after a click on the title');
  }

  // A marcher wholly on the field, its top between the two rows given.
  async marcher(highest = 1, lowest = 380) {
    return waitFor(`a marcher between rows ${highest} and ${lowest}`, async () => {
      const all = (await this.marchers()).filter(([, top]) => top >= highest && top <= lowest);
      return all.length > 0 ? all[0] : null;
    }, 10000, 30);
  }

  // Kills a marcher aimed at, and resolves to where it was found. The
  // marcher moves on while the click travels, at up to 110 pixels a second,
  // so a click that came too late for it, missing or killing a marcher that
  // moved into its place, is tried again on another, twice at most; the
  // pointer's own cases check where clicks land. A click never counts more
  // than one kill.
  async kill() {
    for (let tries = 1; ; ++tries) {
      const before = await this.score();
      const [left, top] = await this.marcher();
      await this.click(left + AIM[0], top + AIM[1]);
      let now = before;
      try {
        await waitFor(`a kill of the marcher at (${left}, ${top})`, async () => {
          now = await this.score();
          return {ok: now !== before, why: `the score is ${now}, was ${before}`};
        }, 1500);
      } catch (e) {
        if (!(e instanceof Failure) || tries === KILL_TRIES) throw e;
        continue;
      }
      check(now === before + 1, `one click took the score from ${before} to ${now}`);
      if ((await this.marchers()).every(([x, y]) => x !== left || y < top)) return [left, top];
      check(tries < KILL_TRIES, `the marcher at (${left}, ${top}) is still there after a kill`);
    }
  }

  // The page's text where the game says what happened.
  text(selector) {
    return this.evaluate((s) => {
      const e = document.querySelector(s);
      return e && !e.hidden ? e.textContent : null;
    }, selector);
  }

  async shot(name) {
    if (shotsDir) await this.page.screenshot({path: path.join(shotsDir, `${this.browserName}-${name}.png`)});
  }

  // Nothing asked of another origin; nothing thrown on the page.
  checkOriginAndErrors() {
    const elsewhere = this.requests.filter((url) => !url.startsWith(`${origin}/`) && !url.startsWith('data:'));
    check(elsewhere.length === 0, `requests left the page's origin: ${elsewhere.join(', ')}`);
    const thrown = this.printed.filter((line) => line.startsWith('pageerror'));
    check(thrown.length === 0, thrown.join(' | '));
  }
}

// ---- What the page costs.

// The gzipped files may take this much in all, and the median first title
// frame of cold loads on loopback come this soon (checked with WEB_FIGURES,
// on a quiet machine).
const MOST_GZIPPED_BYTES = 300 * 1024;
const MOST_FIRST_FRAME_MS = 1000;
const COLD_LOADS = 5;
const COST_MS = 2000;
// Frames wait for the display's refresh, 60 a second in these browsers
// (NOT-BUGS.md); a 2 s count may take in one more. Beside the test
// command's other tests a headless browser drops refreshes: down to 24 a
// second seen in play.
const FEWEST_PLAY_FPS = 15;
const MOST_PLAY_FPS = 66;

// The site's files of the program and the pack: [bytes, bytes gzipped].
function siteSizes() {
  return Object.fromEntries(['tulka.wasm', 'tulka.js', 'Tulka.dat'].map((name) => {
    const bytes = fs.readFileSync(path.join(siteDir, name));
    return [name, [bytes.length, zlib.gzipSync(bytes, {level: 9}).length]];
  }));
}

// The CPU time so far, in clock ticks, of the main thread of each process
// the browser started.
function mainThreadTicks(browser) {
  const parents = new Map();
  for (const pid of fs.readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      parents.set(pid, stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    } catch {
      // gone meanwhile
    }
  }
  // WebKit's browsers are its drivers' children.
  const ours = new Set((browser.pids?.() ?? [browser.process().pid]).map(String));
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, parent] of parents) {
      if (!ours.has(pid) && ours.has(parent)) {
        ours.add(pid);
        grew = true;
      }
    }
  }
  const ticks = new Map();
  for (const pid of ours) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/task/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks.set(pid, Number(fields[11]) + Number(fields[12]));  // utime, stime
    } catch {
      // gone meanwhile
    }
  }
  return ticks;
}

// Frames shown a second on the screen showing now, and the busiest share
// of its time any of the browser's main threads took: the page's, which
// runs the game.
async function cost(browser, game) {
  const CLOCK_TICKS_PER_SECOND = 100;  // Linux's clock ticks (USER_HZ)
  const ticks0 = mainThreadTicks(browser);
  const frames0 = await game.frames();
  const t0 = Date.now();
  await sleep(COST_MS);
  const ticks1 = mainThreadTicks(browser);
  const frames1 = await game.frames();
  const seconds = (Date.now() - t0) / 1000;
  const busiest = Math.max(...[...ticks1].map(([pid, t]) => t - (ticks0.get(pid) ?? t)));
  return {fps: Math.round((frames1 - frames0) / seconds),
          busy: Math.round(100 * busiest / CLOCK_TICKS_PER_SECOND / seconds)};
}
const said = ({fps, busy}) => `${fps} frames a second, main thread busy ${busy} %`;

// ---- Installed to a home screen, and offline.

// The page's background, which its manifest and its home-screen icons share.
const PAGE_BACKGROUND = [0x16, 0x16, 0x1c];
const HOME_SCREEN_SIZES = [192, 512];
// A home screen may crop an icon to any shape that keeps the circle of this
// radius, a share of the side, about its middle. The figure reaches out to
// it, give or take an edge pixel.
const MASKABLE_SAFE_RADIUS = 0.4;
const FIGURE_REACH = [0.9, 1];
// An icon shown as it is holds the figure at this share of its height or more.
const ANY_FIGURE_HEIGHT = 0.85;
const EDGE_PX = 1;
// The files the service worker keeps: all the game needs, and no more.
const KEPT_FILES = ['Tulka.dat', 'icon-192.png', 'icon-512.png', 'icon-maskable-192.png', 'icon-maskable-512.png',
                    'icon.png', 'index.html', 'manifest.webmanifest', 'page-values.js', 'page.js', 'tulka.js',
                    'tulka.wasm'];
const WORKER_MS = 20000;
// Each try opens the game again.
const TAKEOVER_MS = 40000;

const hexColour = (text) => (/^#[0-9a-f]{6}$/i.test(text) ? [1, 3, 5].map((at) => parseInt(text.slice(at, at + 2), 16))
  : null);

// A PNG file's size and pixels as RGBA (8 bits, RGB or RGBA, not interlaced).
function readPng(file) {
  const bytes = fs.readFileSync(file);
  check(bytes.subarray(0, 8).equals(Buffer.from('\x89PNG\r\n\x1a\n', 'latin1')), `${file} is not a PNG`);
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  for (let at = 8; at + 8 <= bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      [width, height] = [body.readUInt32BE(0), body.readUInt32BE(4)];
      const [depth, colourType, , , interlace] = body.subarray(8);
      check(depth === 8 && [2, 6].includes(colourType) && interlace === 0,
            `${file}: depth ${depth}, colour type ${colourType}, interlace ${interlace}`);
      channels = colourType === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? rows[y * stride + i - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const c = y > 0 && i >= channels ? rows[(y - 1) * stride + i - channels] : 0;
      const [pa, pb, pc] = [Math.abs(b - c), Math.abs(a - c), Math.abs(a + b - 2 * c)];
      const paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      rows[y * stride + i] = raw[y * (stride + 1) + 1 + i] + [0, a, b, (a + b) >> 1, paeth][filter];
    }
  }
  const rgba = (x, y) => {
    const at = (y * width + x) * channels;
    return [rows[at], rows[at + 1], rows[at + 2], channels === 4 ? rows[at + 3] : 255];
  };
  return {width, height, rgba};
}

// Runs an async function in the page and resolves to what it resolves to.
// WebKit's driver waits for no promise, so the page keeps the result until
// it is read.
async function inPage(game, fn, ...args) {
  const key = await game.evaluate((source, args) => {
    const results = (window.testResults ??= []);
    results.push(null);
    const at = results.length - 1;
    Promise.resolve().then(() => (0, eval)(`(${source})`)(...args))
      .then((value) => { results[at] = {value}; }, (error) => { results[at] = {error: String(error)}; });
    return at;
  }, fn.toString(), args);
  const {value, error} = await waitFor('the page\'s answer', () => game.evaluate((at) => window.testResults[at], key),
                                       WORKER_MS);
  if (error !== undefined) throw new Failure(error);
  return value;
}

// The builds' caches the page's origin holds, once its service worker is
// active (not the worker's note of which page is which build's).
async function keptCaches(game) {
  await waitFor('the service worker to be active', () => inPage(game, async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return registration?.active?.state === 'activated';
  }), WORKER_MS, 100);
  return inPage(game, async () => (await caches.keys()).filter((name) => !name.endsWith(' pages')));
}

// The SHA-256 of each kept file, as the page gets it and as it is in a folder.
function pageHashes(game) {
  return inPage(game, async (files) => {
    const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
    return Promise.all(files.map(async (file) => {
      const response = await fetch(file);
      return `${file} ${response.status} ${hex(await crypto.subtle.digest('SHA-256', await response.arrayBuffer()))}`;
    }));
  }, KEPT_FILES);
}
const folderHashes = (dir) => KEPT_FILES.map((file) => `${file} 200 ${
  crypto.createHash('sha256').update(fs.readFileSync(path.join(dir, file))).digest('hex')}`);
const controlled = (game) => game.evaluate(() => navigator.serviceWorker?.controller !== null);

// A server of a case's own, which it may stop without harm to other cases:
// no new connections, and those open cut.
function stopServer(server) {
  server.close();
  server.closeAllConnections();
}

// A copy of the flat site on a server of its own, which a case may change
// as a host's deploy does, and take down (`down`: every request cut, as
// with no network) without harm to other cases. `route` as serveSite's.
async function ownSite(route = () => undefined) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tulka-site.'));
  fs.cpSync(flatSite, dir, {recursive: true});
  const site = {dir, down: false};
  site.server = await serveSite(dir, {route: (pathname, asked) => (site.down ? {drop: true} : route(pathname, asked))});
  site.url = `http://127.0.0.1:${site.server.address().port}/`;
  site.close = () => {
    stopServer(site.server);
    fs.rmSync(dir, {recursive: true, force: true});
  };
  return site;
}

// The next build in a folder: one comment more in page.js, staged again.
// Resolves to the files' hashes.
function nextBuild(dir) {
  fs.appendFileSync(path.join(dir, 'page.js'), '// the next build\n');
  stageSite(dir);
  return folderHashes(dir);
}

function checkNoErrors(game) {
  const errors = game.printed.filter((line) => /^(pageerror|error):/.test(line));
  check(errors.length === 0, errors.join(' | '));
}

// ---- Touch, and the screens of phones, tablets and desktops.

// What only Chromium's DevTools protocol can do.
const CHROMIUM_ONLY = Object.fromEntries([
  ['emulation', 'device emulation (a phone\'s screen, its pixel ratio, touch) is Chromium\'s'],
  ['throttling', 'slowing the CPU is Chromium\'s'],
].map(([name, why]) => [name, {firefox: why, webkit: why}]));
const NO_TOUCH = {webkit: 'its WebDriver\'s touch actions reach the page as mouse events (one pointer, no touch), ' +
  'so a touch case would test the mouse'};

// A phone in portrait, as Chromium emulates it: its screen, its pixel
// ratio and a touch screen.
const PHONE = {width: 393, height: 852, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
const TOUCH_HOLD_MS = 50;
const LONG_PRESS_MS = 1000;
// Kills by taps, and the taps that may come too late for a marcher that
// moved on (as the mouse's kill() allows, two a kill).
const TOUCH_KILLS = 3;
const TOUCH_MISSES = 2 * TOUCH_KILLS;
// A pixel of the field far from where marchers come in, for the pointer.
const LATENCY_PROBE = [240, 440];
// Where the second finger of a burst touches, and how far its shots may
// be from there while they rise.
const BURST_AT = [240, 300];
const BURST_REACH = 60;
// The middles of the game-over screen's two boxes.
const AGAIN_BOX = [350, 320];
const QUIT_BOX = [350, 370];
// [name, width, height, device pixel ratio, a phone or tablet (touch, and
// both ways round)]
const SCREENS = [
  ['phone', 320, 568, 2, true], ['phone', 375, 667, 2, true], ['phone', 393, 852, 3, true],
  ['phone', 412, 915, 2.625, true], ['phone', 360, 740, 4, true], ['tablet', 820, 1180, 2, true],
  ['desktop', 1280, 800, 1, false], ['desktop', 1440, 900, 2, false], ['desktop', 2560, 1440, 1.5, false],
  ['desktop', 3840, 2160, 1, false],
];
// Device pixels a game pixel that these screens must get, crisp.
const CRISP_SCALES = {'desktop 1280 x 800 @1': 1, 'phone 393 x 852 @3': 2};
// The canvas takes at least this share of the screen's width or height.
const LEAST_SCREEN_SHARE = 0.5;
const CPU_SLOWDOWN = 4;
// A mid-range phone's link, as page-speed tools emulate it: 150 ms round
// trips, 1.6 Mbit/s down, 750 kbit/s up (bytes a second).
const PHONE_LINK = {offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8};
const FEWEST_SLOWED_FPS = FEWEST_PLAY_FPS;

// A tap at a point of the page.
async function tapAt(game, x, y) {
  const finger = await game.page.touchscreen.touchStart(x, y);
  await sleep(TOUCH_HOLD_MS);
  await finger.end();
}

// A tap at a pixel of the canvas.
async function tap(game, x, y) {
  await tapAt(game, ...await game.at(x, y));
}

// A tap on an element of the page, by its middle.
async function tapPage(game, selector) {
  await tapAt(game, ...await game.evaluate((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  }, selector));
}

function buttonShown(game, selector) {
  return game.evaluate((s) => {
    const e = document.querySelector(s);
    return !e.hidden && getComputedStyle(e).visibility === 'visible';
  }, selector);
}

function canvasBox(game) {
  return game.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return [r.left, r.top, r.width, r.height];
  });
}

// Waits until the canvas stays where it is over two frames: a turned screen
// fires more than one resize, and the page fits the canvas after each, so a
// busy page may move it again after its first move.
async function canvasHeldStill(game) {
  await waitFor('the canvas to hold still', async () => {
    const before = JSON.stringify(await canvasBox(game));
    await game.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    return before === JSON.stringify(await canvasBox(game));
  });
}

// A tap aimed at a marcher: whether it killed it (false: the marcher had
// moved on first).
async function touchKill(game) {
  const before = await game.score();
  const [left, top] = await game.marcher();
  await tap(game, left + AIM[0], top + AIM[1]);
  try {
    await waitFor('a kill', async () => (await game.score()) === before + 1, 1500);
    return true;
  } catch (e) {
    if (!(e instanceof Failure)) throw e;
    return false;
  }
}

// ---- The cases. Those of a flow share one page, in order; after a failure
// the rest of the flow fails unrun. A case may name the browsers that
// cannot be made to run it, and why; they skip it, and the flow goes on.

// WebKitGTK's WebDriver lets a right button go as the left one (mouseup
// button 0), so for the rest of the session each event says the right
// button is held: the left button is not left pressed, but the title then
// leaves at once.
const RIGHT_HELD = 'after a right click its WebDriver holds the right button down for good (the release comes as ' +
  'button 0), so the title leaves at once';

const flows = [
  {
    page: `${origin}/flat/`,
    cases: [
      ['the title shows its version text and the pointer', async (game) => {
        await game.started();
        await game.waitForPixel(TITLE_PROBE, FLAT.title, 'the title picture');
        const ink = await game.count(WHITE, VERSION_BOX);
        check(ink >= 60, `only ${ink} white pixels of "Version: ${VERSION}" at (25, 150)`);
        const beyond = await game.count(WHITE, [VERSION_BOX[0] + VERSION_BOX[2], 150, 100, 8]);
        check(beyond === 0, `${beyond} white pixels right of the version text`);
        await game.shot('title');
        await game.move(300, 380);
        await game.waitForPixel([300, 380], FLAT.pointer, 'the pointer at (300, 380)');
        check(same(await game.pixel(300, 400), FLAT.title), 'the title went before any press');
        return `"Version: ${VERSION}", ${ink} white pixels`;
      }],
      ['a quick left click leaves the title, and one kills the marcher it is aimed at', async (game) => {
        await game.play();
        check(await game.score() === START_SCORE, 'a new game does not show its starting score');
        check(!await buttonShown(game, '#end-game'), 'an End game button shows with no touch screen seen');
        const [left, top] = await game.kill();
        return `killed the marcher at (${left}, ${top})`;
      }],
      ['a right click with the charge above 10 fires a burst', async (game) => {
        let kills = 1;
        while (!same(await game.pixel(...CHARGE_PROBE), CHARGED)) {
          check(kills++ < 20, 'no charge above 10 after 20 kills');
          await game.kill();
        }
        await game.click(240, 300, {button: 'right'});
        const shots = await waitFor('shots in the air', async () => {
          const n = await game.count(SHOT, [0, 0, 480, 480]);
          return n > 0 ? n : null;
        }, 2000, 10);
        check(!same(await game.pixel(...CHARGE_PROBE), CHARGED), 'the burst did not spend 10 of the charge');
        await game.shot('play');
        return `${shots} shot pixels after ${kills - 1} kills`;
      }],
      ['Esc gives the game-over screen with the score', async (game) => {
        const before = await game.score();
        await game.page.keyboard.press('Escape');
        await game.waitForPixel(GAME_OVER_PROBE, FLAT.game_over, 'the game-over screen');
        const shown = await game.score();
        check(shown === before, `the game-over screen shows ${shown}, the game ended at ${before}`);
        await game.shot('game_over');
        return `score ${shown}`;
      }],
      ['P plays again from the title', async (game) => {
        await game.page.keyboard.press('KeyP');
        await game.play();
        check(await game.score() === START_SCORE, 'the new game does not start from the starting score');
        await game.page.keyboard.press('Escape');
        await game.waitForPixel(GAME_OVER_PROBE, FLAT.game_over, 'the second game-over screen');
        return 'a new game, then its game-over screen';
      }, {webkit: RIGHT_HELD}],
      ['Q ends the program, and the page says so', async (game) => {
        await game.page.keyboard.press('KeyQ');
        const said = await waitFor('the page saying the game ended', () => game.text('#ended'), 5000);
        check(await game.evaluate(() => document.getElementById('canvas').hidden), 'the canvas is still shown');
        check(await game.text('#message') === null, 'a problem is shown');
        await game.shot('ended');
        game.checkOriginAndErrors();
        return `"${said.trim()}"`;
      }],
    ],
  },
  // A separate page: WebKit's WebDriver holds a right button for good once
  // it has clicked one, and then clicks no button of the page.
  {
    page: `${origin}/flat/`,
    cases: [
      ['Play again after Q starts a new run from the program kept: no second download or compile',
        async (game, {figures}) => {
          await game.started();
          await game.play();
          await game.page.keyboard.press('Escape');
          await game.waitForPixel(GAME_OVER_PROBE, FLAT.game_over, 'the game-over screen');
          await game.page.keyboard.press('KeyQ');
          await waitFor('the page saying the game ended', () => game.text('#ended'), 5000);
          // Compiles from here on are counted.
          await game.evaluate(() => {
            window.compiles = 0;
            const counted = (name, compiles) => {
              const original = WebAssembly[name];
              if (original) {
                WebAssembly[name] = function (...args) {
                  if (compiles(...args)) ++window.compiles;
                  return original.apply(this, args);
                };
              }
            };
            counted('compile', () => true);
            counted('compileStreaming', () => true);
            counted('instantiateStreaming', () => true);
            counted('instantiate', (source) => !(source instanceof WebAssembly.Module));
            document.getElementById('again').addEventListener('click', () => {
              window.againAt = performance.now();
            }, {capture: true});
          });
          const wasm = () => game.requests.filter((url) => url.endsWith('/tulka.wasm')).length;
          const downloadsBefore = wasm();
          await game.page.click('#again');
          await waitFor('the new run\'s first frame', () => game.evaluate(() => Module.firstFrameAt !== null &&
                                                                                Module.firstFrameAt > window.againAt));
          const [compiles, ms] = await game.evaluate(() => [window.compiles, Module.firstFrameAt - window.againAt]);
          check(compiles === 0, `the program was compiled ${compiles} times more`);
          check(wasm() === downloadsBefore, `tulka.wasm was asked for ${wasm() - downloadsBefore} times more`);
          check(await game.text('#ended') === null, 'the page still says the game ended');
          figures.play_again_ms = Math.round(ms);
          game.checkOriginAndErrors();
          return `the title ${figures.play_again_ms} ms after the click`;
        }],
    ],
  },
  ...[[2, {width: 1100, height: 1250}], [3, {width: 800, height: 920, deviceScaleFactor: 2}]].map(([scale, viewport]) => ({
    page: `${origin}/flat/`,
    viewport,
    cases: [[`the canvas shown at ${scale}x (device pixels at ${viewport.deviceScaleFactor ?? 1} a CSS pixel) takes the pointer in its own pixels`, async (game) => {
      await game.started();
      const css = await game.evaluate(() => document.getElementById('canvas').getBoundingClientRect().width);
      check(Math.abs(css * (viewport.deviceScaleFactor ?? 1) - WIDTH * scale) < 0.5,
            `the canvas is ${css} CSS pixels wide`);
      const fits = await game.evaluate(() => document.documentElement.scrollWidth <= innerWidth &&
                                             document.documentElement.scrollHeight <= innerHeight);
      check(fits, 'the page does not fit its window');
      for (const [x, y] of [[300, 380], [17, 23], [470, 520]]) {
        await game.move(x, y);
        await game.waitForPixel([x, y], FLAT.pointer, `the pointer at (${x}, ${y})`);
        check(!same(await game.pixel(x - 2, y - 2), FLAT.pointer), `the pointer's dot is not at (${x}, ${y})`);
      }
      await game.play();
      await game.kill();
      game.checkOriginAndErrors();
      return 'the pointer where aimed; a kill';
    }]],
  })),
  {
    page: `${hostOrigin}/embed.html`,
    frame: '/flat/',
    cases: [
      ['in an iframe, a first click gives the game the keyboard', async (game) => {
        await game.started();
        await game.play();
        await game.page.keyboard.press('Escape');
        await game.waitForPixel(GAME_OVER_PROBE, FLAT.game_over, 'the game-over screen after Esc');
        return 'Esc ended the game';
      }],
      ['Esc held as the page loses the focus is let go; a page without the focus plays on', async (game) => {
        await game.page.keyboard.press('KeyP');
        await game.waitForPixel(TITLE_PROBE, FLAT.title, 'the title');
        await game.page.keyboard.down('Escape');
        await sleep(100);
        // The host's page takes the focus; the release goes there.
        await game.page.click('#outside');
        await game.page.keyboard.up('Escape');
        check(!await game.evaluate(() => document.hasFocus()), 'the game kept the focus');
        // Esc still held as play begins would end the game at once.
        await game.play();
        await sleep(500);
        check(same(await game.pixel(...FIELD_PROBE), FLAT.field), 'the game ended: Esc stayed held');
        await game.page.click('#outside');
        const [x, y] = await game.marcher();
        await sleep(1000);
        const moved = (await game.marchers()).some(([x2, y2]) => x2 === x && y2 > y);
        check(moved, `the marcher at (${x}, ${y}) did not move on while the page had no focus`);
        return 'the game played on without the focus';
      }],
    ],
  },
  {
    page: `${origin}/guest/`,
    cases: [['on a host\'s page without an iframe, keys typed in its field stay there; a click gives the game them', async (game) => {
      await game.started();
      await game.play();
      await game.page.click('#host-field');
      for (const key of ['KeyG', 'KeyO', ' ', 'KeyP', 'ArrowLeft', 'KeyQ', 'Escape']) {
        await game.page.keyboard.press(key);
      }
      const typed = await game.evaluate(() => document.getElementById('host-field').value);
      check(typed === 'go qp', `the host's field holds "${typed}", not "go qp"`);
      await sleep(300);
      check(same(await game.pixel(...FIELD_PROBE), FLAT.field), 'Esc typed in the host\'s field ended the game');
      // Below the field, where a click hits no marcher.
      await game.click(240, 500);
      await game.page.keyboard.press('Escape');
      await game.waitForPixel(GAME_OVER_PROBE, FLAT.game_over, 'the game-over screen after Esc with the focus');
      return `the field took "${typed}"; Esc after a click on the game ended it`;
    }]],
  },
  {
    page: `${origin}/flat/`,
    cases: [['a hidden page plays no time: after 10 s hidden the marchers and mines are where they were', async (game) => {
      await game.started();
      await game.play();
      const other = await game.context.newPage();
      await game.page.bringToFront();
      // Below the rows where a new marcher's body may come to cover it.
      await game.marcher(SPAWN_REACH, 300);
      // When the page was shown and hidden, by its own clock.
      await game.evaluate(() => {
        window.shown = [];
        document.addEventListener('visibilitychange', () => window.shown.push([document.hidden, performance.now()]));
      });
      const before = (await game.marchers()).filter(([, top]) => top >= SPAWN_REACH);
      const beforeAt = await game.evaluate(() => window.readAt);
      const mines = await game.mines();
      await other.bringToFront();
      check(await game.evaluate(() => document.hidden), 'the page is not hidden behind another tab');
      await sleep(HIDDEN_MS);
      await game.page.bringToFront();
      // Read from a frame drawn since: the browser may have set a hidden
      // page's canvas aside, and Chromium once read it back empty.
      const framesHidden = await game.frames();
      await waitFor('a frame once shown again', async () => (await game.frames()) > framesHidden, 5000, 10);
      const after = await game.marchers();
      const [afterAt, shown] = await game.evaluate(() => [window.readAt, window.shown]);
      const minesAfter = await game.mines();
      // The marchers may move on while the page shows, at up to 1.1 pixels a tick.
      check(shown.length === 2 && shown[0][0] && !shown[1][0], `the page was hidden and shown as ${JSON.stringify(shown)}`);
      const visibleMs = shown[0][1] - beforeAt + afterAt - shown[1][1];
      // A frame read shows the game as the last refresh left it, up to a
      // frame (at the slowest rate allowed) before the reading.
      const reach = Math.ceil((visibleMs + 1000 / FEWEST_PLAY_FPS) * FASTEST_MARCHER_PX_PER_MS) + 1;
      const lost = before.filter(([x, y]) => !after.some(([x2, y2]) => x2 === x && y2 >= y && y2 - y <= reach));
      check(lost.length === 0, `marchers moved on while hidden: before ${JSON.stringify(before)}, after ${
        JSON.stringify(after)}, ${Math.round(visibleMs)} ms shown meanwhile`);
      check(minesAfter === mines, `mines ${mines} before, ${minesAfter} after`);
      await sleep(500);
      const moving = (await game.marchers()).some(([x, y]) => after.some(([x2, y2]) => x2 === x && y > y2));
      check(moving, 'the game did not go on once shown again');
      await other.close();
      return `${before.length} marchers within ${reach} pixels of where they were (${Math.round(visibleMs)} ms shown ` +
        `of ${Math.round(afterAt - beforeAt)} ms), mines ${mines}`;
    }]],
  },
  // A missing or damaged pack: the game's words for a web player, and Try
  // again, past the browser's caches, once the host has it whole.
  ...[['missing', /"Tulka\.dat" is missing/], ['damaged', /"Tulka\.dat" is truncated/]].map(([kind, words]) => ({
    page: 'about:blank',
    cases: [[`a ${kind} pack is told on the page as a web player can act on it; Try again plays once the host has it`,
      async (game) => {
        const token = game.browserName;
        await game.page.goto(`${origin}/${kind}/${token}/`);
        const text = await waitFor('the message on the page', () => game.text('#message'), 20000);
        check(words.test(text) && /Try again/.test(text) && /whoever runs the site/.test(text),
              `the message says: ${text}`);
        check(!/folder|install/i.test(text), `the message speaks as the desktop's: ${text}`);
        const fits = await game.evaluate(() => {
          const m = document.getElementById('message');
          const r = m.getBoundingClientRect();
          return m.scrollWidth <= m.clientWidth && r.left >= 0 && r.right <= innerWidth && r.top >= 0 &&
            r.bottom <= innerHeight && parseFloat(getComputedStyle(m).fontSize) >= 12;
        });
        check(fits, 'the message is cut off or off the page');
        const ended = await waitFor('the page saying the game cannot start', () => game.text('#ended'), 5000);
        check(/cannot start/.test(ended) && /Try again/.test(ended), `the page says: ${ended}`);
        await game.shot(`${kind}_pack`);
        game.checkOriginAndErrors();
        mended.add(`${kind}/${token}`);
        await game.page.click('#again');
        await game.started();
        await game.waitForPixel(TITLE_PROBE, FLAT.title, 'the title once the host has the pack');
        check(await game.text('#message') === null && await game.text('#ended') === null,
              'the page still tells the problem');
        return `"${text.replace(/\s+/g, ' ').trim()}"; the title after Try again`;
      }]],
  })),
  {
    page: `${origin}/flat/`,
    cases: [["the page's close request ends a game in order", async (game) => {
      await game.started();
      await game.play();
      await game.evaluate(() => Module.allegroClose());
      const said = await waitFor('the page saying the game ended', () => game.text('#ended'), 5000);
      check(said.includes('left'), `the page says: ${said}`);
      game.checkOriginAndErrors();
      return `"${said.trim()}"`;
    }]],
  },
  {
    page: `${origin}/`,
    cases: [['the shipped pack: a cold load, and what each screen costs', async (game, {browser, figures}) => {
      const sizes = siteSizes();
      const total = Object.values(sizes).reduce((sum, [, gzipped]) => sum + gzipped, 0);
      figures.sizes = sizes;
      check(total < MOST_GZIPPED_BYTES, `the site's files take ${total} bytes gzipped`);
      await game.started();
      await waitFor('the version text', async () => (await game.count(WHITE, VERSION_BOX)) >= 60, 5000);
      const loads = [await game.evaluate(() => Module.firstFrameAt)];
      await game.move(420, 505);
      figures.title = await cost(browser, game);
      await game.click(420, 505);
      await waitFor('the title to give way', async () => (await game.count(WHITE, VERSION_BOX)) < 60, 5000);
      figures.play = await cost(browser, game);
      await game.page.keyboard.press('Escape');
      await sleep(500);
      await game.move(350, 318);
      figures.game_over = await cost(browser, game);
      game.checkOriginAndErrors();
      for (let i = 1; i < COLD_LOADS; ++i) {
        const again = await Game.open(browser, `${origin}/`);
        await again.started();
        loads.push(await again.evaluate(() => Module.firstFrameAt));
        await again.close();
      }
      loads.sort((a, b) => a - b);
      figures.first_title_frame_ms = loads.map(Math.round);
      const median = loads[loads.length >> 1];
      if (process.env.WEB_FIGURES) {
        check(median < MOST_FIRST_FRAME_MS, `the median first title frame came at ${Math.round(median)} ms`);
      }
      // A frame takes a turn or two of 4 ms or more (NOT-BUGS.md).
      check(figures.play.fps >= FEWEST_PLAY_FPS && figures.play.fps <= MOST_PLAY_FPS,
            `play draws ${figures.play.fps} frames a second`);
      return `${Math.round(total / 1024)} KiB gzipped; first title frame at ${figures.first_title_frame_ms.join(', ')} ms; ` +
        `title ${said(figures.title)}; play ${said(figures.play)}; game over ${said(figures.game_over)}`;
    }]],
  },
  // ---- Installed to a home screen, and offline.
  {
    page: `${origin}/flat/`,
    cases: [
      ['the manifest names the game, the page\'s colours, and icons at their sizes: each for one purpose, those to crop ' +
        'opaque', async (game) => {
        await game.started();
        const seen = await inPage(game, async () => {
          const link = (rel) => document.querySelector(`link[rel="${rel}"]`)?.href;
          const status = async (url) => (url ? (await fetch(url)).status : null);
          const manifest = link('manifest');
          return {manifest: manifest && await (await fetch(manifest)).text(),
                  touchIcon: await status(link('apple-touch-icon')),
                  touchIconFile: new URL(link('apple-touch-icon') ?? '', location.href).pathname.split('/').pop(),
                  background: getComputedStyle(document.body).backgroundColor,
                  theme: document.querySelector('meta[name="theme-color"]')?.content};
        });
        check(seen.manifest, 'the page links no manifest');
        check(seen.touchIcon === 200, `the apple-touch-icon answers ${seen.touchIcon}`);
        // A home screen that takes it fills what is clear with black.
        const touchIcon = readPng(path.join(siteDir, seen.touchIconFile));
        check(touchIcon.rgba(0, 0)[3] === 255, `the apple-touch-icon, ${seen.touchIconFile}, is clear at its corner`);
        const manifest = JSON.parse(seen.manifest);
        const expected = {name: 'Tulka', short_name: 'Tulka', start_url: './', scope: './', orientation: 'any'};
        const wrong = Object.entries(expected).filter(([name, value]) => manifest[name] !== value);
        check(wrong.length === 0 && ['fullscreen', 'standalone'].includes(manifest.display),
              `the manifest says ${JSON.stringify(manifest)}`);
        const colours = {background: manifest.background_color, theme: manifest.theme_color, meta: seen.theme};
        const off = Object.entries(colours).filter(([, text]) => !same(hexColour(text), PAGE_BACKGROUND));
        check(off.length === 0 && seen.background === `rgb(${PAGE_BACKGROUND.join(', ')})`,
              `the colours are ${JSON.stringify(colours)}, the page's ${seen.background}`);
        const rows = [];
        for (const icon of manifest.icons) {
          const {width, height, rgba} = readPng(path.join(siteDir, icon.src));
          check(icon.sizes === `${width}x${height}` && icon.type === 'image/png',
                `${icon.src} is ${width} x ${height}, the manifest says ${icon.sizes}, ${icon.type}`);
          check(['any', 'maskable'].includes(icon.purpose), `${icon.src} is for "${icon.purpose}"`);
          if (icon.purpose === 'any') {
            // Shown as it is: the figure on a clear ground, filling its height.
            const corners = [[0, 0], [width - 1, 0], [0, height - 1], [width - 1, height - 1]];
            check(corners.every(([x, y]) => rgba(x, y)[3] === 0), `${icon.src} has no clear corners`);
            const rowsInked = [...Array(height).keys()].filter((y) => [...Array(width).keys()]
              .some((x) => rgba(x, y)[3] > 0));
            const tall = rowsInked.length / height;
            check(tall >= ANY_FIGURE_HEIGHT, `${icon.src}: the figure takes ${tall} of the height`);
            rows.push(`${icon.src} ${icon.sizes} any, the figure ${Math.round(100 * tall)} % of the height`);
            continue;
          }
          // Opaque, the page's colour all round the figure, the figure
          // within the safe circle and filling it.
          const middle = width / 2;
          let reach = 0;
          for (let y = 0; y < height; ++y) {
            for (let x = 0; x < width; ++x) {
              const [r, g, b, a] = rgba(x, y);
              check(a === 255, `${icon.src} is not opaque at (${x}, ${y})`);
              if (!same([r, g, b], PAGE_BACKGROUND)) {
                reach = Math.max(reach, Math.hypot(x + 0.5 - middle, y + 0.5 - middle));
              }
            }
          }
          const safe = MASKABLE_SAFE_RADIUS * width;
          check(reach >= FIGURE_REACH[0] * safe && reach <= FIGURE_REACH[1] * safe + EDGE_PX,
                `${icon.src}: the figure reaches ${reach} pixels from the middle; the safe circle's radius is ${safe}`);
          rows.push(`${icon.src} ${icon.sizes} maskable, the figure ${Math.round(reach)} px out of ${Math.round(safe)}`);
        }
        const sizes = manifest.icons.map((icon) => `${icon.sizes} ${icon.purpose}`);
        check(HOME_SCREEN_SIZES.every((size) => ['any', 'maskable'].every((kind) => sizes.includes(`${size}x${size} ${kind}`))),
              `the icons are ${sizes.join(', ')}`);
        return rows.join('; ');
      }],
      ['Chromium finds the page installable', async (game, {browser}) => {
        // Not in the flow's context: nothing installs from an incognito one.
        const page = await browser.defaultBrowserContext().newPage();
        try {
          await page.goto(`${origin}/flat/`);
          const session = await page.createCDPSession();
          const {errors} = await session.send('Page.getAppManifest');
          check(errors.length === 0, `the manifest's errors: ${JSON.stringify(errors)}`);
          await waitFor('no installability errors', async () => {
            const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
            return {ok: installabilityErrors.length === 0, why: JSON.stringify(installabilityErrors)};
          }, WORKER_MS, 200);
          return 'the manifest read without errors; installable';
        } finally {
          await page.close();
        }
      }, {firefox: 'installability is Chromium\'s to tell, through its DevTools protocol',
          webkit: 'installability is Chromium\'s to tell, through its DevTools protocol'}],
    ],
  },
  {
    page: 'about:blank',
    cases: [['after one visit, with the server gone, a reload shows the title and a click plays', async (game, {figures}) => {
      const own = await serveSite(siteDir, {route});
      const url = `http://127.0.0.1:${own.address().port}/flat/`;
      const firstFrame = async () => {
        await game.started();
        return Math.round(await game.evaluate(() => Module.firstFrameAt));
      };
      try {
        await game.page.goto(url);
        await game.started();
        const kept = await keptCaches(game);
        check(kept.length === 1, `the origin holds the caches ${JSON.stringify(kept)}`);
        await game.page.goto(url);
        figures.second_visit_first_frame_ms = await firstFrame();
        stopServer(own);
        if (game.browserName === 'chromium') await game.page.setOfflineMode(true);
        await game.page.goto(url);
        check(await controlled(game), 'the service worker does not answer for the page');
        figures.offline_first_frame_ms = await firstFrame();
        await game.play();
        checkNoErrors(game);
        return `offline: the title at ${figures.offline_first_frame_ms} ms, then play, from the cache ${kept[0]}; ` +
          `online with the cache kept, the title at ${figures.second_visit_first_frame_ms} ms`;
      } finally {
        stopServer(own);
      }
    }]],
  },
  {
    page: 'about:blank',
    cases: [['a new build takes over at once: a page reloaded gets it whole; a page left open keeps its own, says a ' +
      'new version is ready, and Play again after a quit loads it; the old cache goes with the old pages', async (game) => {
      const site = await ownSite();
      let other = null;
      try {
        await game.page.goto(site.url);
        await game.started();
        const [old, ...more] = await keptCaches(game);
        check(old && more.length === 0, `the origin holds the caches ${JSON.stringify([old, ...more])}`);
        const oldFiles = folderHashes(site.dir);
        other = await game.beside(site.url);
        await other.started();
        const newFiles = nextBuild(site.dir);
        // The page left open asks for a new version on its game-over screen.
        await game.page.bringToFront();
        await game.play();
        await game.page.keyboard.press('Escape');
        await game.waitForPixel(GAME_OVER_PROBE, FLAT.game_over, 'the game-over screen');
        const said = await waitFor('the page saying a new version is ready', async () => {
          const line = await game.text('#status');
          return /new version/.test(line ?? '') && line;
        }, WORKER_MS, 100);
        // The other page, reloaded: the new build, whole.
        await other.page.goto(site.url);
        await other.started();
        const reloaded = await pageHashes(other);
        check(JSON.stringify(reloaded) === JSON.stringify(newFiles), `the reloaded page gets ${reloaded.join(', ')}`);
        // The page left open: still its own build's files, all of them.
        const kept = await pageHashes(game);
        check(JSON.stringify(kept) === JSON.stringify(oldFiles), `the page left open gets ${kept.join(', ')}`);
        await game.page.keyboard.press('KeyQ');
        const ended = await waitFor('the ended page saying a new version is ready', async () => {
          const line = await game.text('#ended');
          return /new version/.test(line ?? '') && line;
        }, 5000);
        await game.page.click('#again');
        await waitFor('the page loaded again', async () => (await game.frames()) > 0 &&
          JSON.stringify(await pageHashes(game)) === JSON.stringify(newFiles), WORKER_MS, 100);
        // The old build's cache goes once no page of it is open.
        const left = await waitFor('the old build\'s cache to go', async () => {
          await other.page.goto(site.url);
          const now = await keptCaches(other);
          return {ok: now.length === 1 && now[0] !== old ? now : false, why: `the caches are ${JSON.stringify(now)}`};
        }, TAKEOVER_MS, 100);
        const files = await inPage(game, async (name) => (await (await caches.open(name)).keys())
          .map((request) => new URL(request.url).pathname.slice(1)).sort(), left.ok[0]);
        check(JSON.stringify(files) === JSON.stringify(KEPT_FILES), `the new cache holds ${files.join(', ')}`);
        checkNoErrors(game);
        return `"${said}" on the game-over screen; "${ended.trim()}"; the cache ${old} gave way to ${left.ok[0]}`;
      } finally {
        await other?.page.close();
        site.close();
      }
    }]],
  },
  {
    page: 'about:blank',
    cases: [['a host half way through a deploy (the new worker, an old file): the old build stays, whole and offline, ' +
      'until the host is whole', async (game) => {
      const site = await ownSite();
      const next = fs.mkdtempSync(path.join(os.tmpdir(), 'tulka-next.'));
      try {
        await game.page.goto(site.url);
        await game.started();
        const [old] = await keptCaches(game);
        const oldFiles = folderHashes(site.dir);
        // The next build, of which the host has the worker and not the rest.
        fs.cpSync(site.dir, next, {recursive: true});
        const newFiles = nextBuild(next);
        for (const file of ['sw.js', 'sw-files.js']) fs.copyFileSync(path.join(next, file), path.join(site.dir, file));
        // The host asked for a new version: what became of the worker it
        // found, activated or given up (redundant).
        const update = () => inPage(game, async () => {
          const registration = await navigator.serviceWorker.getRegistration();
          const found = new Promise((resolve) => registration.addEventListener('updatefound',
                                                                               () => resolve(registration.installing),
                                                                               {once: true}));
          await registration.update();
          const worker = await found;
          const settled = () => ['activated', 'redundant'].includes(worker.state);
          if (!settled()) await new Promise((done) => worker.addEventListener('statechange', () => settled() && done()));
          return worker.state;
        });
        const halfWay = await update();
        check(halfWay === 'redundant', `the new build's worker, the host half way, is ${halfWay}`);
        // Offline, the old build plays, all its files its own.
        site.down = true;
        await game.page.goto(site.url);
        await game.started();
        const offline = await pageHashes(game);
        check(JSON.stringify(offline) === JSON.stringify(oldFiles), `offline the page gets ${offline.join(', ')}`);
        await game.play();
        // The host whole: the new build takes over.
        site.down = false;
        fs.cpSync(next, site.dir, {recursive: true});
        const whole = await update();
        check(whole === 'activated', `the new build's worker, the host whole, is ${whole}`);
        await game.page.goto(site.url);
        await game.started();
        const after = await pageHashes(game);
        check(JSON.stringify(after) === JSON.stringify(newFiles), `the new build's page gets ${after.join(', ')}`);
        checkNoErrors(game);
        return `the cache ${old} stayed while the host was half way; then the new build took over`;
      } finally {
        site.close();
        fs.rmSync(next, {recursive: true, force: true});
      }
    }]],
  },
  {
    page: 'about:blank',
    cases: [['a host that redirects index.html to its folder: after one visit, offline, a reload shows the title',
      async (game) => {
        const site = await ownSite((pathname, asked) => (asked.endsWith('/index.html') ? {redirect: './'} : undefined));
        try {
          await game.page.goto(site.url);
          await game.started();
          await keptCaches(game);
          site.down = true;
          for (const url of [site.url, `${site.url}index.html`]) {
            await game.page.goto(url);
            await game.started();
            await game.waitForPixel(TITLE_PROBE, FLAT.title, `the title offline at ${url}`);
          }
          checkNoErrors(game);
          return 'the title offline, at the folder and at its index.html';
        } finally {
          site.close();
        }
      }]],
  },
  // ---- Touch: the same game played by fingers on a phone's screen.
  {
    page: `${origin}/flat/`,
    viewport: PHONE,
    cases: [
      ['a tap on the title starts a game; taps kill the marchers they are aimed at', async (game, {figures}) => {
        await game.started();
        await game.waitForPixel(TITLE_PROBE, FLAT.title, 'the title');
        await tap(game, 300, 380);
        await game.waitForPixel(FIELD_PROBE, FLAT.field, 'the field after a tap on the title');
        // From a touch to the first frame that draws the pointer where it
        // touched, in frames, as the page sees them.
        await game.evaluate(([x, y], pointer) => {
          const canvas = document.getElementById('canvas');
          canvas.addEventListener('pointerdown', () => {
            const touchedAt = Module.frames;
            const look = () => {
              const seen = canvas.getContext('2d').getImageData(x, y, 1, 1).data;
              if (seen[0] === pointer[0] && seen[1] === pointer[1] && seen[2] === pointer[2]) {
                window.latency = Module.frames - touchedAt;
              } else {
                requestAnimationFrame(look);
              }
            };
            look();
          }, {once: true});
        }, LATENCY_PROBE, FLAT.pointer);
        const finger = await game.page.touchscreen.touchStart(...await game.at(...LATENCY_PROBE));
        figures.touch_latency_frames = await waitFor('the pointer where the finger touched',
                                                     () => game.evaluate(() => window.latency ?? null));
        await finger.end();
        const before = await game.score();
        let misses = 0;
        for (let kills = 0; kills < TOUCH_KILLS;) {
          if (await touchKill(game)) ++kills;
          else check(++misses <= TOUCH_MISSES, `${misses} of the taps aimed at marchers missed`);
        }
        const after = await game.score();
        check(after === before + TOUCH_KILLS, `the score went from ${before} to ${after}`);
        return `${TOUCH_KILLS} kills, ${misses} taps too late; the pointer drawn ${figures.touch_latency_frames} ` +
          'frames after the touch';
      }, NO_TOUCH],
      ['a two-finger tap with the charge above 10 fires a burst where the second finger touches', async (game) => {
        for (let tries = 0; !same(await game.pixel(...CHARGE_PROBE), CHARGED);) {
          if (!await touchKill(game)) check(++tries <= TOUCH_MISSES, 'no charge above 10');
        }
        const [x, y] = BURST_AT;
        const first = await game.page.touchscreen.touchStart(...await game.at(400, 60));
        await sleep(TOUCH_HOLD_MS);
        const second = await game.page.touchscreen.touchStart(...await game.at(x, y));
        await sleep(TOUCH_HOLD_MS);
        await second.end();
        await first.end();
        const shots = await waitFor('shots in the air near the second finger', async () => {
          const n = await game.count(SHOT, [x - BURST_REACH, 0, 2 * BURST_REACH, y + BURST_REACH]);
          return n > 0 ? n : null;
        }, 2000, 10);
        check(!same(await game.pixel(...CHARGE_PROBE), CHARGED), 'the burst did not spend 10 of the charge');
        await game.shot('touch_burst');
        return `${shots} shot pixels within ${BURST_REACH} pixels of (${x}, ${y})`;
      }, NO_TOUCH],
      ['the End game button shows in play and gives the game-over screen', async (game) => {
        check(await buttonShown(game, '#end-game'), 'no End game button in play');
        const help = await game.text('#status');
        check(/^Tap /.test(help) && /End game/.test(help), `the help line says: ${help}`);
        const box = await canvasBox(game);
        await tapPage(game, '#end-game');
        await game.waitForPixel(GAME_OVER_PROBE, FLAT.game_over, 'the game-over screen');
        check(!await buttonShown(game, '#end-game'), 'the End game button stays on the game-over screen');
        const still = await canvasBox(game);
        check(JSON.stringify(still) === JSON.stringify(box), `the canvas moved from ${JSON.stringify(box)} to ${
          JSON.stringify(still)}`);
        await game.shot('touch_game_over');
        return 'the game-over screen; the canvas kept its place';
      }, NO_TOUCH],
      ['taps on the game-over boxes play again, then quit', async (game) => {
        await tap(game, ...AGAIN_BOX);
        // A finger still down as the title comes skips it (NOT-BUGS.md).
        const title = await waitFor('the title or the field', async () => {
          const seen = await game.pixel(...TITLE_PROBE);
          return same(seen, FLAT.title) ? 'title' : same(seen, FLAT.field) ? 'field' : null;
        });
        if (title === 'title') {
          await tap(game, 300, 380);
          await game.waitForPixel(FIELD_PROBE, FLAT.field, 'the field after a tap on the title');
        }
        await tapPage(game, '#end-game');
        await game.waitForPixel(GAME_OVER_PROBE, FLAT.game_over, 'the second game-over screen');
        await tap(game, ...QUIT_BOX);
        const said = await waitFor('the page saying the game ended', () => game.text('#ended'), 5000);
        return `"${said.trim()}"`;
      }, NO_TOUCH],
    ],
  },
  {
    page: `${origin}/flat/`,
    viewport: PHONE,
    cases: [['a swipe, a pinch and a long press on the canvas neither scroll, zoom, select nor open a menu',
      async (game) => {
        await game.started();
        await game.evaluate(() => {
          window.menus = 0;
          window.addEventListener('contextmenu', (e) => { window.menus += e.defaultPrevented ? 0 : 1; });
        });
        const swipe = await game.page.touchscreen.touchStart(...await game.at(240, 450));
        for (let y = 420; y >= 60; y -= 60) await swipe.move(...await game.at(240, y));
        await swipe.end();
        const [a, b] = [await game.at(200, 250), await game.at(280, 250)];
        const left = await game.page.touchscreen.touchStart(...a);
        const right = await game.page.touchscreen.touchStart(...b);
        for (let d = 20; d <= 100; d += 20) {
          await left.move(a[0] - d, a[1]);
          await right.move(b[0] + d, b[1]);
        }
        await right.end();
        await left.end();
        const press = await game.page.touchscreen.touchStart(...await game.at(100, 300));
        await sleep(LONG_PRESS_MS);
        await press.end();
        await sleep(200);
        const seen = await game.evaluate(() => ({
          scrolled: [window.scrollX, window.scrollY, document.scrollingElement.scrollTop],
          zoom: window.visualViewport ? window.visualViewport.scale : 1,
          selected: String(window.getSelection()),
          menus: window.menus,
        }));
        check(seen.scrolled.every((v) => v === 0), `the page scrolled: ${seen.scrolled}`);
        check(seen.zoom === 1, `the page zoomed to ${seen.zoom}`);
        check(seen.selected === '', `text was selected: "${seen.selected}"`);
        check(seen.menus === 0, `${seen.menus} context menus reached the page`);
        game.checkOriginAndErrors();
        return 'nothing moved, zoomed, selected or opened';
      }, NO_TOUCH]],
  },
  {
    page: `${origin}/flat/`,
    viewport: PHONE,
    cases: [['a mouse and a touch screen on one page both play, in any order; the pointer follows the canvas ' +
      'as the screen turns', async (game) => {
      await game.started();
      await game.play();
      await game.kill();
      let misses = 0;
      while (!await touchKill(game)) check(++misses <= TOUCH_MISSES, `${misses} of the taps aimed at marchers missed`);
      await game.kill();
      const upright = await canvasBox(game);
      await game.page.setViewport({...PHONE, width: PHONE.height, height: PHONE.width});
      await waitFor('the canvas to fit the turned screen',
                    async () => JSON.stringify(await canvasBox(game)) !== JSON.stringify(upright));
      await canvasHeldStill(game);
      game.box = null;
      for (const [x, y] of [[60, 440], [420, 440]]) {
        await tap(game, x, y);
        await game.waitForPixel([x, y], FLAT.pointer, `the pointer where a tap touched (${x}, ${y})`);
      }
      await game.move(240, 440);
      await game.waitForPixel([240, 440], FLAT.pointer, 'the pointer where the mouse moved');
      return `mouse, touch and mouse kills; the canvas turned from ${upright.map(Math.round)} to ${
        (await canvasBox(game)).map(Math.round)}, and taps landed where aimed`;
    }, NO_TOUCH]],
  },
  // What the page asks of a phone's browser over the game, as the browser
  // computes it; Safari's own callout and bars cannot be had here.
  {
    page: `${origin}/flat/`,
    cases: [
      ['over the game the page keeps out the browser\'s own touch handling, and the page does not scroll',
        async (game) => {
          await game.started();
          const seen = await game.evaluate(() => {
            const canvas = getComputedStyle(document.getElementById('canvas'));
            const menu = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});
            document.getElementById('canvas').dispatchEvent(menu);
            return {
              canvasTouch: canvas.touchAction,
              pageTouch: getComputedStyle(document.body).touchAction,
              select: canvas.userSelect ?? 'none',
              webkitSelect: canvas.webkitUserSelect ?? 'none',
              callout: canvas.webkitTouchCallout ?? 'none',
              overscroll: getComputedStyle(document.documentElement).overscrollBehaviorY,
              overflow: getComputedStyle(document.documentElement).overflowY,
              viewport: document.querySelector('meta[name="viewport"]').content,
              menuKept: menu.defaultPrevented,
            };
          });
          const expected = {canvasTouch: 'none', pageTouch: 'none', select: 'none', webkitSelect: 'none',
                            callout: 'none', overscroll: 'none', overflow: 'hidden', menuKept: true};
          const wrong = Object.entries(expected).filter(([name, value]) => seen[name] !== value);
          check(wrong.length === 0, `the page computes ${JSON.stringify(seen)}`);
          check(/viewport-fit=cover/.test(seen.viewport), `the viewport is "${seen.viewport}"`);
          return Object.entries(seen).map(([name, value]) => `${name} ${value}`).join(', ');
        }],
      ['the full-screen button, where the browser offers it, takes the page full screen and back', async (game) => {
        const offered = await game.evaluate(() => document.fullscreenEnabled === true);
        const shown = await buttonShown(game, '#full-screen');
        check(shown === offered, `the browser ${offered ? 'offers' : 'does not offer'} full screen; the button ${
          shown ? 'shows' : 'does not show'}`);
        if (!offered) return 'not offered, and no button';
        await game.page.click('#full-screen');
        await waitFor('full screen', () => game.evaluate(() => document.fullscreenElement !== null));
        await game.page.click('#full-screen');
        await waitFor('full screen left', () => game.evaluate(() => document.fullscreenElement === null));
        return 'full screen, and back';
      }],
    ],
  },
  // ---- Loading on a phone's link, and a load that fails.
  // A program the host does not have is asked for once; one it fails to
  // send, three times (tried twice more); then the page says so.
  ...[['gone', 'not on the host', 404, 1], ['down', 'that the host fails to send', 503, 3]]
    .map(([kind, words, status, tries]) => ({
      page: 'about:blank',
      cases: [[`a program ${words} is asked for ${tries === 1 ? 'once' : `${tries} times`}, then told, with a button to ` +
        'try again', async (game) => {
        await game.page.goto(`${origin}/${kind}/${game.browserName}/`);
        const text = await waitFor('the message on the page', () => game.text('#message'), 20000);
        check(/tulka\.wasm/.test(text) && text.includes(`HTTP ${status}`), `the message says: ${text}`);
        const ended = await waitFor('the page saying the game cannot start', () => game.text('#ended'), 5000);
        check(/cannot start/.test(ended) && /Try again/.test(ended), `the page says: ${ended}`);
        check(await game.evaluate(() => document.getElementById('progress').hidden), 'the progress bar stays');
        const seen = await game.evaluate(() => window.fetched['tulka.wasm']);
        check(seen === tries, `the page fetched tulka.wasm ${seen} times`);
        return `"${text}"; "${ended.trim()}"; asked for ${seen} times`;
      }]],
    })),
  // A host that fails the first two requests of each file the page
  // fetches: each is fetched again, and the bar never goes back.
  ...Object.entries(FLAKY).map(([row, {words}]) => ({
    page: 'about:blank',
    cases: [[`a host that fails each file's first two requests (${words}): the title shows, the bar never went back`,
      async (game) => {
        const token = `${row}.${game.browserName}`;
        await game.page.goto(`${origin}/flaky/${token}/`);
        await game.started();
        await game.waitForPixel(TITLE_PROBE, FLAT.title, 'the title');
        const shares = (await game.evaluate(() => window.shares)).map(Number);
        check(shares.every((share, i) => i === 0 || share >= shares[i - 1]), `the bar went back: ${shares}`);
        const fetched = await game.evaluate(() => window.fetched);
        const tries = FETCHED.map((file) => `${file} ${fetched[file]}`);
        check(FETCHED.every((file) => fetched[file] >= 2), `the page fetched ${tries.join(', ')}`);
        check(await game.text('#message') === null, 'the page tells a problem');
        return `fetched ${tries.join(', ')}; the bar at ${[...new Set(shares.map((x) => x.toFixed(2)))].join(', ')}`;
      }]],
  })),
  // A fault of the page's own script is told on the page.
  ...Object.entries(FAULTS).map(([name, {words}]) => ({
    page: `${origin}/fault/${name}/`,
    cases: [[`${words} in page.js is told on the page, which cannot start, with a button to try again`, async (game) => {
      const text = await waitFor('the message on the page', () => game.text('#message'), 20000);
      check(/error in its script/.test(text) && /page\.js/.test(text), `the message says: ${text}`);
      const ended = await waitFor('the page saying the game cannot start', () => game.text('#ended'), 5000);
      check(/cannot start/.test(ended) && /Try again/.test(ended), `the page says: ${ended}`);
      check(await game.text('#bar') === null, 'the page still says it loads');
      return `"${text}"`;
    }]],
  })),
  {
    page: `${origin}/`,
    cases: [['on a phone\'s link and CPU the page shows the files coming, then the title', async (game, {browser, figures}) => {
      const phone = await Game.open(browser, `${origin}/`, PHONE, async (page) => {
        const session = await page.createCDPSession();
        await session.send('Network.enable');
        await session.send('Network.emulateNetworkConditions', PHONE_LINK);
        await session.send('Emulation.setCPUThrottlingRate', {rate: CPU_SLOWDOWN});
        // Every value the progress bar takes (its value is its attribute).
        await page.evaluateOnNewDocument(() => {
          window.shares = [];
          new MutationObserver((changes) => {
            for (const change of changes) {
              if (change.target.id === 'progress' && !window.Module?.frames) window.shares.push(change.target.value);
            }
          }).observe(document, {subtree: true, attributes: true, attributeFilter: ['value']});
        });
      });
      try {
        await waitFor('the first frame', async () => (await phone.frames()) > 0, 20000, 50);
        const [shares, firstFrameAt, hidden] = await phone.evaluate(() => [window.shares, Module.firstFrameAt,
          document.getElementById('progress').hidden]);
        const between = [...new Set(shares.filter((share) => share > 0 && share < 1))];
        check(between.length >= 1, `the bar showed ${JSON.stringify(shares)}`);
        check(shares.every((share, i) => i === 0 || share >= shares[i - 1]), `the bar went back: ${shares}`);
        check(hidden, 'the bar stays after the first frame');
        figures.phone_first_title_frame_ms = Math.round(firstFrameAt);
        return `the bar at ${between.map((share) => share.toFixed(2)).join(', ')} on its way; the title at ${
          Math.round(firstFrameAt)} ms`;
      } finally {
        await phone.close();
      }
    }, CHROMIUM_ONLY.throttling]],
  },
  // ---- Every screen: the canvas wholly in view, crisp where that fills
  // enough of the room. Device emulation is Chromium's.
  {
    page: `${origin}/flat/`,
    cases: [['the canvas fits every screen, in portrait and landscape', async (game, {browser, figures}) => {
      const rows = [];
      for (const [name, width, height, ratio, mobile] of SCREENS) {
        const turns = mobile ? [[width, height], [height, width]] : [[width, height]];
        for (const [w, h] of turns) {
          const page = await Game.open(browser, `${origin}/flat/`,
                                       {width: w, height: h, deviceScaleFactor: ratio, isMobile: mobile, hasTouch: mobile});
          try {
            await page.started();
            const seen = await page.evaluate(() => {
              const r = document.getElementById('canvas').getBoundingClientRect();
              const bar = document.getElementById('bar').getBoundingClientRect();
              return {left: r.left, top: r.top, width: r.width, height: r.height, right: r.right, bottom: r.bottom,
                      barBottom: bar.bottom, barRight: bar.right, scale: document.getElementById('canvas').dataset.scale,
                      scrollW: document.documentElement.scrollWidth, scrollH: document.documentElement.scrollHeight,
                      viewW: innerWidth, viewH: innerHeight};
            });
            const where = `${name} ${w} x ${h} @${ratio}`;
            check(seen.left >= 0 && seen.top >= 0 && seen.right <= seen.viewW + 0.01 && seen.bottom <= seen.viewH + 0.01,
                  `${where}: the canvas lies at ${JSON.stringify(seen)}`);
            check(seen.barBottom <= seen.viewH + 0.01 && seen.barRight <= seen.viewW + 0.01,
                  `${where}: the lines below or beside the canvas are out of view`);
            check(seen.scrollW <= seen.viewW && seen.scrollH <= seen.viewH, `${where}: the page scrolls`);
            const devicePx = seen.width * ratio / WIDTH;
            const crisp = !seen.scale.endsWith('smooth');
            if (crisp) {
              const whole = (v) => Math.abs(v * ratio - Math.round(v * ratio)) < 0.02;
              check(Math.abs(devicePx - Math.round(devicePx)) < 0.001 && whole(seen.left) && whole(seen.top),
                    `${where}: crisp, yet ${devicePx} device pixels a game pixel at (${seen.left}, ${seen.top})`);
            }
            const share = Math.max(seen.width / seen.viewW, seen.height / seen.viewH);
            check(share >= LEAST_SCREEN_SHARE, `${where}: the canvas takes only ${share} of the screen`);
            const expected = CRISP_SCALES[where];
            check(!expected || (crisp && Math.abs(devicePx - expected) < 0.001),
                  `${where}: ${devicePx} device pixels a game pixel, not ${expected}`);
            rows.push(`${where}: ${Math.round(seen.width)} x ${Math.round(seen.height)} CSS px, ` +
                      `${Math.round(devicePx * 1000) / 1000} device px a game pixel${crisp ? '' : ', smoothed'}`);
          } finally {
            await page.close();
          }
        }
      }
      figures.screens = rows;
      for (const row of rows) console.log(`  ${row}`);
      return `${rows.length} screens`;
    }, CHROMIUM_ONLY.emulation]],
  },
  // ---- A phone's CPU: Chromium slowed four times.
  {
    page: `${origin}/flat/`,
    viewport: PHONE,
    cases: [['slowed four times, as a mid-range phone, the game keeps its pace', async (game, {figures}) => {
      const session = await game.page.createCDPSession();
      await session.send('Performance.enable');
      await session.send('Emulation.setCPUThrottlingRate', {rate: CPU_SLOWDOWN});
      // The share of wall time the page's main thread spent in tasks: the
      // throttle pauses the thread, so this is what the page itself sees.
      const busy = async () => {
        const metrics = async () => Object.fromEntries((await session.send('Performance.getMetrics')).metrics
          .map(({name, value}) => [name, value]));
        const [m0, f0] = [await metrics(), await game.frames()];
        await sleep(COST_MS);
        const [m1, f1] = [await metrics(), await game.frames()];
        const seconds = m1.Timestamp - m0.Timestamp;
        return {fps: Math.round((f1 - f0) / seconds), busy: Math.round(100 * (m1.TaskDuration - m0.TaskDuration) / seconds)};
      };
      await game.started();
      await game.waitForPixel(TITLE_PROBE, FLAT.title, 'the title');
      const slowed = {title: await busy()};
      await tap(game, 300, 380);
      await game.waitForPixel(FIELD_PROBE, FLAT.field, 'the field');
      const [x, y] = await game.marcher(SPAWN_REACH, 200);
      const t0 = Date.now();
      slowed.play = await busy();
      // The marcher moved on at its own speed: ticks kept coming.
      const moved = (await game.marchers()).find(([x2, y2]) => x2 === x && y2 > y);
      check(moved, `the marcher at (${x}, ${y}) did not move on in ${Date.now() - t0} ms`);
      await game.page.keyboard.press('Escape');
      await game.waitForPixel(GAME_OVER_PROBE, FLAT.game_over, 'the game-over screen');
      slowed.game_over = await busy();
      figures.slowed_4x = slowed;
      check(slowed.play.fps >= FEWEST_SLOWED_FPS, `play draws ${slowed.play.fps} frames a second`);
      return `title ${said(slowed.title)}; play ${said(slowed.play)}; game over ${said(slowed.game_over)}`;
    }, CHROMIUM_ONLY.throttling]],
  },
  {
    page: `${origin}/programs/timer_rate.html`,
    viewport: PHONE,
    cases: [['slowed four times, the timer still counts 100 a second', async (game, {figures}) => {
      const session = await game.page.createCDPSession();
      await session.send('Emulation.setCPUThrottlingRate', {rate: CPU_SLOWDOWN});
      await waitFor('timer_rate to end', () => game.evaluate(() => Module.ended !== null), 60000, 200);
      const printed = await game.evaluate(() => Module.printed);
      const line = printed.find((l) => /^\d+ ticks in/.test(l)) ?? '';
      const [, ticks, seconds] = line.match(/^(\d+) ticks in ([\d.]+) s/) ?? [];
      check(seconds >= 10 && Math.abs(ticks / seconds / TICKS_PER_SECOND - 1) <= TIMER_TOLERANCE,
            `timer_rate printed: ${printed.join('\n')}`);
      figures.slowed_4x_timer = line;
      return line;
    }, CHROMIUM_ONLY.throttling]],
  },
  // A program's exit status is lost once it has given the browser a turn
  // (page.js): each is judged by what it printed.
  ...[['the timer counts 100 a second over 10 s', 'timer_rate', (line) => {
    const [, ticks, seconds] = line.match(/^(\d+) ticks in ([\d.]+) s/) ?? [];
    return seconds >= 10 && Math.abs(ticks / seconds / TICKS_PER_SECOND - 1) <= TIMER_TOLERANCE;
  }], ['the tick tables and the replay golden file pass as wasm', 'tick_tests', (line) => /^\[ {2}PASSED {2}\] \d+ tests/.test(line)]]
    .map(([name, program, good]) => ({
      page: `${origin}/programs/${program}.html`,
      cases: [[name, async (game, {figures}) => {
        await waitFor(`${program} to end`, () => game.evaluate(() => Module.ended !== null), 60000, 200);
        const printed = await game.evaluate(() => Module.printed);
        const said = printed.find(good);
        check(said !== undefined && !printed.some((l) => /FAILED/.test(l)), `${program} printed: ${printed.join('\n')}`);
        figures[program] = said;
        return said;
      }]],
    })),
];

async function openFlow(browser, flow) {
  const game = await Game.open(browser, flow.page, flow.viewport);
  if (flow.frame) {
    game.frame = await waitFor('the game\'s frame',
                               async () => (await game.page.frames()).find((f) => f.url().includes(flow.frame)), 10000);
  }
  return game;
}

// Runs the table in one browser; resolves to {passed, failed, skipped,
// reruns}. A case whose web process crashed (WebKit's log tells) runs once
// more, on a fresh page brought to it by the cases of its flow before it; a
// second crash fails it.
async function runIn(name) {
  const counts = {passed: 0, failed: 0, skipped: 0, reruns: 0};
  const started = Date.now();
  let browser;
  try {
    browser = await LAUNCH[name]();
  } catch (e) {
    console.log(`FAIL ${name}: the browser did not start: ${e.message}`);
    return {...counts, failed: 1};
  }
  console.log(`== ${name}: ${await browser.version()}, started in ${Date.now() - started} ms`);
  const crashes = () => browser.crashes?.() ?? 0;
  const figures = {};
  for (const flow of flows) {
    const cases = flow.cases.filter(([title]) => !only || only.test(title));
    if (cases.length === 0) continue;
    let game = null;
    let broken = null;
    let skippedBefore = null;
    for (const [index, [title, run, cannot = {}]] of cases.entries()) {
      if (cannot[name]) {
        ++counts.skipped;
        console.log(`SKIP ${name}: ${title}: ${cannot[name]}`);
        continue;
      }
      const t0 = Date.now();
      const crashesBefore = crashes();
      try {
        if (broken) throw new Failure(`not run: "${broken}" failed before it`);
        if (skippedBefore) throw new Unsupported(`not run: "${skippedBefore}" was skipped before it`);
        let detail;
        try {
          game ??= await openFlow(browser, flow);
          detail = await run(game, {browser, figures});
        } catch (e) {
          if (crashes() === crashesBefore) throw e;
          ++counts.reruns;
          console.log(`RERUN ${name}: ${title}: its web process crashed (${e.message.split('\n')[0]})`);
          await game?.close().catch(() => {});
          game = await openFlow(browser, flow);
          for (const [, earlier, skips = {}] of cases.slice(0, index)) {
            if (!skips[name]) await earlier(game, {browser, figures});
          }
          detail = await run(game, {browser, figures});
        }
        ++counts.passed;
        console.log(`PASS ${name}: ${title} (${((Date.now() - t0) / 1000).toFixed(1)} s): ${detail}`);
      } catch (e) {
        if (e instanceof Unsupported) {
          ++counts.skipped;
          skippedBefore ??= title;
          console.log(`SKIP ${name}: ${title}: ${e.message}`);
          continue;
        }
        ++counts.failed;
        broken ??= title;
        const crashed = crashes() - crashesBefore > 1 ? 'its web process crashed twice; ' : '';
        console.log(`FAIL ${name}: ${title}: ${crashed}${e instanceof Failure ? e.message : e.stack}`);
        if (game) console.log(`  the page printed: ${game.printed.slice(-10).join(' | ') || 'nothing'}`);
      }
    }
    if (game) await game.close().catch((e) => console.log(`  ${name}: the page did not close: ${e.message}`));
  }
  if (Object.keys(figures).length > 0) console.log(`figures ${name}: ${JSON.stringify(figures)}`);
  if (browser.crashes) console.log(`${name}: reruns after a web process crash: ${counts.reruns}`);
  await browser.close();
  return counts;
}

// Chromium and Firefox run side by side, as each case runs at the pace of
// its own page; WebKit, whose X server and compositor take a core of their
// own, after them. Figures for PERFORMANCE.md are taken one browser at a
// time.
const ALONE = new Set(['webkit']);
let results = [];
try {
  if (process.env.WEB_FIGURES) {
    for (const name of BROWSERS) results.push(await runIn(name));
  } else {
    results = await Promise.all(BROWSERS.filter((name) => !ALONE.has(name)).map(runIn));
    for (const name of BROWSERS.filter((name) => ALONE.has(name))) results.push(await runIn(name));
  }
} finally {
  server.close();
  host.close();
  for (const dir of [...profiles, ...scratch]) fs.rmSync(dir, {recursive: true, force: true});
}
const sum = (count) => results.reduce((total, counts) => total + counts[count], 0);
const [passed, failed, skipped] = ['passed', 'failed', 'skipped'].map(sum);
console.log(`web: ${passed} passed, ${failed} failed${skipped > 0 ? `, ${skipped} skipped` : ''}`);
process.exit(failed === 0 ? 0 : 1);
