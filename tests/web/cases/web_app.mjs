// The web app: installed to a home screen, and played offline from what its
// service worker keeps, which never mixes two builds: a new build while a
// page stays open, a deploy caught half way, a host that redirects.
// Each flow is a page and its cases in order (tests/web/run.mjs): a new
// case joins the flow whose page it needs, or comes in a flow of its own.

import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {serveSite} from '../../../tools/serve_web.mjs';
import {SITE_DIR} from '../driver/build.mjs';
import {check, same, waitFor} from '../driver/checks.mjs';
import {FLAT, GAME_OVER_PROBE, TITLE_PROBE} from '../driver/facts.mjs';
import {readPng} from '../driver/pixels.mjs';
import {ownSite, PAGES, pageUrl, route, stageSite, stopServer} from '../driver/server.mjs';

// The page's background, which its manifest and its home-screen icons share.
const PAGE_BACKGROUND = [0x16, 0x16, 0x1c];
const HOME_SCREEN_SIZES = [192, 512];
// A home screen may crop an icon to any shape that keeps the circle of this
// radius, a share of the side, about its middle. The figure reaches out to
// it, give or take an edge pixel.
const MASKABLE_SAFE_RADIUS = 0.4;
const FIGURE_REACH = [0.9, 1];
const EDGE_PX = 1;
// An icon shown as it is holds the figure at this share of its height or more.
const ANY_FIGURE_HEIGHT = 0.85;
// The files the service worker keeps: all the game needs, and no more.
const KEPT_FILES = ['Tulka.dat', 'icon-192.png', 'icon-512.png', 'icon-maskable-192.png', 'icon-maskable-512.png',
                    'icon.png', 'index.html', 'manifest.webmanifest', 'page-values.js', 'page.js', 'tulka.js',
                    'tulka.wasm'];
// How often the page is asked about its service worker.
const WORKER_POLL_MS = 100;

const hexColour = (text) => (/^#[0-9a-f]{6}$/i.test(text) ? [1, 3, 5].map((at) => parseInt(text.slice(at, at + 2), 16))
  : null);

// The builds' caches the page's origin holds, once its service worker is
// active (not the worker's note of which page is which build's).
async function keptCaches(game) {
  await waitFor('the service worker to be active', () => game.inPage(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return registration?.active?.state === 'activated';
  }), undefined, WORKER_POLL_MS);
  return game.inPage(async () => (await caches.keys()).filter((name) => !name.endsWith(' pages')));
}

// The SHA-256 of each kept file, as the page gets it and as it is in a folder.
function pageHashes(game) {
  return game.inPage(async (files) => {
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

// The next build in a folder: one comment more in page.js, staged again.
// Resolves to the files' hashes.
function nextBuild(dir) {
  fs.appendFileSync(path.join(dir, 'page.js'), '// the next build\n');
  stageSite(dir);
  return folderHashes(dir);
}

export const flows = [
  {
    page: pageUrl('flat'),
    cases: [
      ['the manifest names the game, the page\'s colours, and icons at their sizes: each for one purpose, those to crop ' +
        'opaque', async (game) => {
        await game.started();
        const seen = await game.inPage(async () => {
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
        const touchIcon = readPng(path.join(SITE_DIR, seen.touchIconFile));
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
          const {width, height, rgba} = readPng(path.join(SITE_DIR, icon.src));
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
          await page.goto(pageUrl('flat'));
          const session = await page.createCDPSession();
          const {errors} = await session.send('Page.getAppManifest');
          check(errors.length === 0, `the manifest's errors: ${JSON.stringify(errors)}`);
          await waitFor('no installability errors', async () => {
            const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
            return {ok: installabilityErrors.length === 0, why: JSON.stringify(installabilityErrors)};
          }, undefined, 200);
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
      const own = await serveSite(SITE_DIR, {route});
      const url = `http://127.0.0.1:${own.address().port}${PAGES.flat}`;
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
        game.checkNoErrors();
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
        }, undefined, WORKER_POLL_MS);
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
        });
        await game.page.click('#again');
        await waitFor('the page loaded again', async () => (await game.frames()) > 0 &&
          JSON.stringify(await pageHashes(game)) === JSON.stringify(newFiles), undefined, WORKER_POLL_MS);
        // The old build's cache goes once no page of it is open.
        const left = await waitFor('the old build\'s cache to go', async () => {
          await other.page.goto(site.url);
          const now = await keptCaches(other);
          return {ok: now.length === 1 && now[0] !== old ? now : false, why: `the caches are ${JSON.stringify(now)}`};
        }, undefined, WORKER_POLL_MS);
        const files = await game.inPage(async (name) => (await (await caches.open(name)).keys())
          .map((request) => new URL(request.url).pathname.slice(1)).sort(), left.ok[0]);
        check(JSON.stringify(files) === JSON.stringify(KEPT_FILES), `the new cache holds ${files.join(', ')}`);
        game.checkNoErrors();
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
        const update = () => game.inPage(async () => {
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
        game.checkNoErrors();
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
          game.checkNoErrors();
          return 'the title offline, at the folder and at its index.html';
        } finally {
          site.close();
        }
      }]],
  },
];
