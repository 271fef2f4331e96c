// The web app: installed to a home screen, and played offline from what its
// service worker keeps.
// Each flow is a page and its cases in order (tests/web/run.mjs): a new
// case joins the flow whose page it needs, or comes in a flow of its own.

import {execFileSync} from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {serveSite} from '../../../tools/serve_web.mjs';
import {ROOT, SITE_DIR} from '../driver/build.mjs';
import {check, same, waitFor} from '../driver/checks.mjs';
import {readPng} from '../driver/pixels.mjs';
import {PAGES, pageUrl, route, stopServer} from '../driver/server.mjs';

// The page's background, which its manifest and its home-screen icons share.
const PAGE_BACKGROUND = [0x16, 0x16, 0x1c];
const HOME_SCREEN_SIZES = [192, 512];
// A home screen may crop an icon to any shape that keeps the circle of this
// radius, a share of the side, about its middle. The figure reaches out to
// it, give or take an edge pixel.
const MASKABLE_SAFE_RADIUS = 0.4;
const FIGURE_REACH = [0.9, 1];
const EDGE_PX = 1;
// The files the service worker keeps: all the game needs, and no more.
const KEPT_FILES = ['Tulka.dat', 'icon-192.png', 'icon-512.png', 'icon.png', 'index.html', 'manifest.webmanifest',
                    'page.js', 'tulka.js', 'tulka.wasm'];
// How often the page is asked about its service worker.
const WORKER_POLL_MS = 100;
const OFFLINE_SCRIPT = path.join(ROOT, 'tools', 'web_offline.sh');

const hexColour = (text) => (/^#[0-9a-f]{6}$/i.test(text) ? [1, 3, 5].map((at) => parseInt(text.slice(at, at + 2), 16))
  : null);

// The caches the page's origin holds, once its service worker is active.
async function keptCaches(game) {
  await waitFor('the service worker to be active', () => game.inPage(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return registration?.active?.state === 'activated';
  }), undefined, WORKER_POLL_MS);
  return game.inPage(() => caches.keys());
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

export const flows = [
  {
    page: pageUrl('flat'),
    cases: [
      ['the manifest names the game, the page\'s colours and opaque home-screen icons at their sizes', async (game) => {
        await game.started();
        const seen = await game.inPage(async () => {
          const link = (rel) => document.querySelector(`link[rel="${rel}"]`)?.href;
          const status = async (url) => (url ? (await fetch(url)).status : null);
          const manifest = link('manifest');
          return {manifest: manifest && await (await fetch(manifest)).text(),
                  touchIcon: await status(link('apple-touch-icon')),
                  background: getComputedStyle(document.body).backgroundColor,
                  theme: document.querySelector('meta[name="theme-color"]')?.content};
        });
        check(seen.manifest, 'the page links no manifest');
        check(seen.touchIcon === 200, `the apple-touch-icon answers ${seen.touchIcon}`);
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
          check(/\bmaskable\b/.test(icon.purpose), `${icon.src} is not maskable`);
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
          rows.push(`${icon.src} ${icon.sizes}, the figure ${Math.round(reach)} px out of ${Math.round(safe)}`);
        }
        const sizes = manifest.icons.map((icon) => icon.sizes);
        check(HOME_SCREEN_SIZES.every((size) => sizes.includes(`${size}x${size}`)),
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
    cases: [['a new build\'s files replace the kept ones whole, once no page of the old build is open', async (game) => {
      const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'tulka-site.'));
      const own = await serveSite(copy);
      const url = `http://127.0.0.1:${own.address().port}/`;
      try {
        fs.cpSync(SITE_DIR, copy, {recursive: true});
        await game.page.goto(url);
        await game.started();
        const [old, ...more] = await keptCaches(game);
        check(old && more.length === 0, `the origin holds the caches ${JSON.stringify([old, ...more])}`);
        const oldFiles = folderHashes(copy);
        // The next build: one comment more in page.js, staged again.
        fs.appendFileSync(path.join(copy, 'page.js'), '// the next build\n');
        execFileSync('bash', [OFFLINE_SCRIPT, copy]);
        const newFiles = folderHashes(copy);
        // A page of the old build: the old files, all of them, while the new
        // build's worker waits for the page to go.
        await game.page.goto(url);
        check(await controlled(game), 'the service worker does not answer for the page');
        const during = await pageHashes(game);
        check(JSON.stringify(during) === JSON.stringify(oldFiles), `the old build's page gets ${during.join(', ')}`);
        await game.inPage(async () => (await navigator.serviceWorker.getRegistration()).update());
        await waitFor('the new build\'s worker to wait', () => game.inPage(async () =>
          (await navigator.serviceWorker.getRegistration()).waiting !== null), undefined, WORKER_POLL_MS);
        // Closed and opened again, until the new build's worker has taken over.
        const kept = await waitFor('the new build\'s worker to take over', async () => {
          await game.reopen(url);
          const now = await keptCaches(game);
          return {ok: now.length === 1 && now[0] !== old ? now : false, why: `the caches are ${JSON.stringify(now)}`};
        }, undefined, WORKER_POLL_MS);
        const after = await pageHashes(game);
        check(JSON.stringify(after) === JSON.stringify(newFiles), `the new build's page gets ${after.join(', ')}`);
        const files = await game.inPage(async (name) => (await (await caches.open(name)).keys())
          .map((request) => new URL(request.url).pathname.slice(1)).sort(), kept.ok[0]);
        check(JSON.stringify(files) === JSON.stringify(KEPT_FILES), `the new cache holds ${files.join(', ')}`);
        await game.started();
        game.checkNoErrors();
        return `the cache ${old} gave way to ${kept.ok[0]}`;
      } finally {
        stopServer(own);
        fs.rmSync(copy, {recursive: true, force: true});
      }
    }]],
  },
];
