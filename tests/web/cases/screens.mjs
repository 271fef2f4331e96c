// Screens: the canvas at other scales, on the screens of phones, tablets
// and desktops, and on a phone's slower CPU.
// Each flow is a page and its cases in order (tests/web/run.mjs): a new
// case joins the flow whose page it needs, or comes in a flow of its own.

import {CHROMIUM_ONLY, CPU_SLOWDOWN, PHONE} from '../driver/browsers.mjs';
import {check, same} from '../driver/checks.mjs';
import {FIELD_PROBE, FLAT, GAME_OVER_PROBE, PLAY_AT, SPAWN_REACH, TITLE_PROBE, WIDTH} from '../driver/facts.mjs';
import {Game} from '../driver/game.mjs';
import {checkPace, pace, said} from '../driver/pace.mjs';
import {pageUrl} from '../driver/server.mjs';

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
// Slowed as a phone, play still draws this many frames a second: the page's
// main thread, slowed, takes at most the share of a second that leaves
// room for them. A frame that costs too much for a phone fails here; the
// CPU time is the thread's own, which other work on the machine does not
// stretch as it stretches the wall clock.
const FEWEST_SLOWED_FPS = 15;

export const flows = [
  ...[[2, {width: 1100, height: 1250}], [3, {width: 800, height: 920, deviceScaleFactor: 2}]].map(([scale, viewport]) => ({
    page: pageUrl('flat'),
    viewport,
    cases: [[`the canvas shown at ${scale}x (device pixels at ${viewport.deviceScaleFactor ?? 1} a CSS pixel) takes the pointer in its own pixels`, async (game) => {
      await game.started();
      const css = await game.evaluate(() => document.getElementById('canvas').getBoundingClientRect().width);
      check(Math.abs(css * (viewport.deviceScaleFactor ?? 1) - WIDTH * scale) < 0.5,
            `the canvas is ${css} CSS pixels wide`);
      const fits = await game.evaluate(() => document.documentElement.scrollWidth <= innerWidth &&
                                             document.documentElement.scrollHeight <= innerHeight);
      check(fits, 'the page does not fit its window');
      for (const [x, y] of [PLAY_AT, [17, 23], [470, 520]]) {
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
  // Every screen: the canvas wholly in view, crisp where that fills enough
  // of the room. Device emulation is Chromium's.
  {
    page: pageUrl('flat'),
    cases: [['the canvas fits every screen, in portrait and landscape', async (game, {browser, figures}) => {
      const rows = [];
      for (const [name, width, height, ratio, mobile] of SCREENS) {
        const turns = mobile ? [[width, height], [height, width]] : [[width, height]];
        for (const [w, h] of turns) {
          const page = await Game.open(browser, pageUrl('flat'),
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
  // A phone's CPU: Chromium slowed four times.
  {
    page: pageUrl('flat'),
    viewport: PHONE,
    cases: [['slowed four times, as a mid-range phone, the game keeps its pace', async (game, {figures}) => {
      const session = await game.page.createCDPSession();
      await session.send('Performance.enable');
      await session.send('Emulation.setCPUThrottlingRate', {rate: CPU_SLOWDOWN});
      // Frames a second and the share of wall time the page's main thread
      // spent in tasks (figures: the throttle pauses the thread, so this is
      // what the page itself sees), the main thread's CPU time a frame,
      // and the frames and refreshes counted.
      const slowedCost = async () => {
        const metrics = async () => Object.fromEntries((await session.send('Performance.getMetrics')).metrics
          .map(({name, value}) => [name, value]));
        const m0 = await metrics();
        const counted = await pace(game);
        const m1 = await metrics();
        const seconds = m1.Timestamp - m0.Timestamp;
        return {fps: Math.round(1000 * counted.frames / counted.ms),
                busy: Math.round(100 * (m1.TaskDuration - m0.TaskDuration) / seconds),
                frame_ms: Math.round(10000 * (m1.ThreadTime - m0.ThreadTime) / counted.frames) / 10,
                frames: counted.frames, refreshes: counted.refreshes};
      };
      await game.started();
      await game.waitForPixel(TITLE_PROBE, FLAT.title, 'the title');
      const slowed = {title: await slowedCost()};
      await game.tap(...PLAY_AT);
      await game.waitForPixel(FIELD_PROBE, FLAT.field, 'the field');
      // The marcher moves on: ticks keep coming.
      const [x, y] = await game.marcher(SPAWN_REACH, 200);
      await game.until(`the marcher at (${x}, ${y}) moving on`,
                       async () => (await game.marchers()).some(([x2, y2]) => x2 === x && y2 > y));
      slowed.play = await slowedCost();
      await game.page.keyboard.press('Escape');
      await game.waitForPixel(GAME_OVER_PROBE, FLAT.game_over, 'the game-over screen');
      slowed.game_over = await slowedCost();
      figures.slowed_4x = slowed;
      checkPace(slowed.play, 'slowed, play');
      check(slowed.play.frame_ms <= 1000 / FEWEST_SLOWED_FPS,
            `slowed, a frame of play takes ${slowed.play.frame_ms} ms of the main thread's time`);
      const cpu = ({frame_ms: ms}) => `, ${ms} ms of CPU a frame`;
      return `title ${said(slowed.title)}${cpu(slowed.title)}; play ${said(slowed.play)}${cpu(slowed.play)}; ` +
        `game over ${said(slowed.game_over)}${cpu(slowed.game_over)}`;
    }, CHROMIUM_ONLY.throttling]],
  },
];
