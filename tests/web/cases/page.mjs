// The page around the game: how it loads, on a fast link and a phone's,
// what each screen costs, a load that fails (a missing or damaged pack, a
// program the host does not have or fails to send, a flaky host, a fault
// in the page's own script), and the page's life: played again after a
// quit, hidden, closed.
// Each flow is a page and its cases in order (tests/web/run.mjs): a new
// case joins the flow whose page it needs, or comes in a flow of its own.

import fs from 'node:fs';
import path from 'node:path';
import process from 'node:process';
import zlib from 'node:zlib';

import {SITE_DIR} from '../driver/build.mjs';
import {CHROMIUM_ONLY, CPU_SLOWDOWN, PHONE} from '../driver/browsers.mjs';
import {check, sleep, waitFor} from '../driver/checks.mjs';
import {FASTEST_MARCHER_PX_PER_MS, FLAT, GAME_OVER_PROBE, SPAWN_REACH, TICK_MS, TITLE_PROBE, VERSION_BOX, WHITE}
  from '../driver/facts.mjs';
import {Game} from '../driver/game.mjs';
import {checkPace, cost, said} from '../driver/pace.mjs';
import {FAULTS, FETCHED, FLAKY, freshToken, mended, pageUrl} from '../driver/server.mjs';

// The gzipped files may take this much in all, and the median first title
// frame of cold loads on loopback come this soon (checked with WEB_FIGURES,
// on a machine with nothing beside).
const MOST_GZIPPED_BYTES = 300 * 1024;
const MOST_FIRST_FRAME_MS = 1000;
const COLD_LOADS = 5;
// Ink of the version text that shows the title drawn.
const VERSION_INK = 60;
const HIDDEN_MS = 10000;
// A mid-range phone's link, as page-speed tools emulate it: 150 ms round
// trips, 1.6 Mbit/s down, 750 kbit/s up (bytes a second).
const PHONE_LINK = {offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8};

// The site's files of the program and the pack: [bytes, bytes gzipped].
function siteSizes() {
  return Object.fromEntries(['tulka.wasm', 'tulka.js', 'Tulka.dat'].map((name) => {
    const bytes = fs.readFileSync(path.join(SITE_DIR, name));
    return [name, [bytes.length, zlib.gzipSync(bytes, {level: 9}).length]];
  }));
}

export const flows = [
  {
    page: pageUrl('flat'),
    cases: [
      ['Play again after Q starts a new run from the program kept: no second download or compile',
        async (game, {figures}) => {
          await game.started();
          await game.play();
          await game.page.keyboard.press('Escape');
          await game.waitForPixel(GAME_OVER_PROBE, FLAT.game_over, 'the game-over screen');
          await game.page.keyboard.press('KeyQ');
          await game.until('the page saying the game ended', () => game.text('#ended'));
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
  {
    page: pageUrl('flat'),
    cases: [['a hidden page plays no time: after 10 s hidden the marchers and mines are where they were', async (game) => {
      await game.started();
      await game.play();
      const other = await game.context.newPage();
      await game.page.bringToFront();
      // Below the rows where a new marcher's body may come to cover it.
      await game.marcher(SPAWN_REACH, 300);
      // When the page was shown and hidden, and when its last two frames
      // were drawn, by its own clock.
      await game.evaluate(() => {
        window.shown = [];
        document.addEventListener('visibilitychange', () => window.shown.push([document.hidden, performance.now()]));
        window.frameAt = [0, 0];
        const drawn = Module.allegroFrameShown;
        Module.allegroFrameShown = () => {
          window.frameAt = [window.frameAt[1], performance.now()];
          drawn();
        };
      });
      await game.waitFrames(2);
      const first = await game.readFrame();
      const before = first.marchers.filter(([, top]) => top >= SPAWN_REACH);
      await other.bringToFront();
      check(await game.evaluate(() => document.hidden), 'the page is not hidden behind another tab');
      await sleep(HIDDEN_MS);
      await game.page.bringToFront();
      // Read from a frame drawn since: the browser may have set a hidden
      // page's canvas aside, and Chromium once read it back empty.
      const framesHidden = await game.frames();
      await game.until('a frame once shown again', async () => (await game.frames()) > framesHidden, undefined, 10);
      const last = await game.readFrame();
      const after = last.marchers;
      const shown = await game.evaluate(() => window.shown);
      check(shown.length === 2 && shown[0][0] && !shown[1][0], `the page was hidden and shown as ${JSON.stringify(shown)}`);
      // The time the game may have counted while the page showed, by the
      // page's clock, which load does not stretch: from the frame before
      // the one read before (a frame shows the ticks counted by the turn
      // before it, which came after the frame before) to the hiding, and
      // from the showing to the drawing of the frame read after; and a
      // tick's part carried. A game clock that counts the hidden time moves
      // the marchers on by tens of pixels or more as the page shows again.
      const visibleMs = shown[0][1] - first.drawnAt[0] + last.drawnAt[1] - shown[1][1];
      const reach = Math.ceil((visibleMs + TICK_MS) * FASTEST_MARCHER_PX_PER_MS) + 1;
      const lost = before.filter(([x, y]) => !after.some(([x2, y2]) => x2 === x && y2 >= y && y2 - y <= reach));
      check(lost.length === 0, `marchers moved on while hidden: before ${JSON.stringify(before)}, after ${
        JSON.stringify(after)}, ${Math.round(visibleMs)} ms shown meanwhile`);
      check(last.mines === first.mines, `mines ${first.mines} before, ${last.mines} after`);
      await game.until('the game going on once shown again', async () =>
        (await game.marchers()).some(([x, y]) => after.some(([x2, y2]) => x2 === x && y > y2)));
      await other.close();
      return `${before.length} marchers within ${reach} pixels of where they were (${Math.round(visibleMs)} ms ` +
        `shown of ${Math.round(last.at - first.at)} ms), mines ${first.mines}`;
    }]],
  },
  // A missing or damaged pack: the game's words for a web player, and Try
  // again, past the browser's caches, once the host has it whole.
  ...[['missing', /"Tulka\.dat" is missing/], ['damaged', /"Tulka\.dat" is truncated/]].map(([kind, words]) => ({
    page: 'about:blank',
    cases: [[`a ${kind} pack is told on the page as a web player can act on it; Try again plays once the host has it`,
      async (game) => {
        const token = freshToken();
        await game.page.goto(pageUrl(kind, `${token}/`));
        const text = await waitFor('the message on the page', () => game.text('#message'));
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
        const ended = await waitFor('the page saying the game cannot start', () => game.text('#ended'));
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
  // A program the host does not have is asked for once; one it fails to
  // send, three times (tried twice more); then the page says so.
  ...[['gone', 'not on the host', 404, 1], ['down', 'that the host fails to send', 503, 3]]
    .map(([kind, words, status, tries]) => ({
      page: pageUrl(kind, `${freshToken()}/`),
      cases: [[`a program ${words} is asked for ${tries === 1 ? 'once' : `${tries} times`}, then told, with a button to ` +
        'try again', async (game) => {
        const text = await waitFor('the message on the page', () => game.text('#message'));
        check(/tulka\.wasm/.test(text) && text.includes(`HTTP ${status}`), `the message says: ${text}`);
        const ended = await waitFor('the page saying the game cannot start', () => game.text('#ended'));
        check(/cannot start/.test(ended) && /Try again/.test(ended), `the page says: ${ended}`);
        check(await game.evaluate(() => document.getElementById('progress').hidden), 'the progress bar stays');
        const seen = await game.evaluate(() => window.fetched['tulka.wasm']);
        check(seen === tries, `the page fetched tulka.wasm ${seen} times`);
        return `"${text}"; "${ended.trim()}"; fetched ${seen} times`;
      }]],
    })),
  // A host that fails the first two requests of each file the page
  // fetches: each is fetched again, and the bar never goes back.
  ...Object.entries(FLAKY).map(([row, {words}]) => ({
    page: 'about:blank',
    cases: [[`a host that fails each file's first two requests (${words}): the title shows, the bar never went back`,
      async (game) => {
        await game.page.goto(pageUrl('flaky', `${row}.${freshToken()}/`));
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
    page: pageUrl('fault', `${name}/`),
    cases: [[`${words} in page.js is told on the page, which cannot start, with a button to try again`, async (game) => {
      const text = await waitFor('the message on the page', () => game.text('#message'));
      check(/error in its script/.test(text) && /page\.js/.test(text), `the message says: ${text}`);
      const ended = await waitFor('the page saying the game cannot start', () => game.text('#ended'));
      check(/cannot start/.test(ended) && /Try again/.test(ended), `the page says: ${ended}`);
      check(await game.text('#bar') === null, 'the page still says it loads');
      return `"${text}"`;
    }]],
  })),
  {
    page: pageUrl('flat'),
    cases: [["the page's close request ends a game in order", async (game) => {
      await game.started();
      await game.play();
      await game.evaluate(() => Module.allegroClose());
      const said = await game.until('the page saying the game ended', () => game.text('#ended'));
      check(said.includes('left'), `the page says: ${said}`);
      game.checkOriginAndErrors();
      return `"${said.trim()}"`;
    }]],
  },
  {
    page: pageUrl('shipped'),
    cases: [['the shipped pack: a cold load, and what each screen costs', async (game, {browser, figures}) => {
      const sizes = siteSizes();
      const total = Object.values(sizes).reduce((sum, [, gzipped]) => sum + gzipped, 0);
      figures.sizes = sizes;
      check(total < MOST_GZIPPED_BYTES, `the site's files take ${total} bytes gzipped`);
      await game.started();
      await game.until('the version text', async () => (await game.count(WHITE, VERSION_BOX)) >= VERSION_INK);
      const loads = [await game.evaluate(() => Module.firstFrameAt)];
      await game.move(420, 505);
      figures.title = await cost(browser, game);
      await game.click(420, 505);
      await game.until('the title to give way', async () => (await game.count(WHITE, VERSION_BOX)) < VERSION_INK);
      figures.play = await cost(browser, game);
      await game.watchScreens();
      await game.page.keyboard.press('Escape');
      await game.until('the game-over screen', async () => (await game.screens()).some(({name}) => name === 'game_over'));
      await game.move(350, 318);
      figures.game_over = await cost(browser, game);
      game.checkOriginAndErrors();
      for (let i = 1; i < COLD_LOADS; ++i) {
        const again = await Game.open(browser, pageUrl('shipped'));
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
      // A frame takes a turn or two of 4 ms or more (NOT-BUGS.md); it is
      // drawn at each refresh of the page all the same.
      checkPace(figures.play, 'play');
      return `${Math.round(total / 1024)} KiB gzipped; first title frame at ${figures.first_title_frame_ms.join(', ')} ms; ` +
        `title ${said(figures.title)}; play ${said(figures.play)}; game over ${said(figures.game_over)}`;
    }]],
  },
  {
    page: pageUrl('shipped'),
    cases: [['on a phone\'s link and CPU the page shows the files coming, then the title', async (game, {browser, figures}) => {
      const phone = await Game.open(browser, pageUrl('shipped'), PHONE, async (page) => {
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
        await phone.started();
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
];
