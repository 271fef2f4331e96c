// Touch: the game played by fingers on a phone's screen, and what the page
// asks of a phone's browser over the game.
// Each flow is a page and its cases in order (tests/web/run.mjs): a new
// case joins the flow whose page it needs, or comes in a flow of its own.

import {NO_TOUCH, PHONE} from '../driver/browsers.mjs';
import {check, same, sleep, waitFor} from '../driver/checks.mjs';
import {AGAIN_BOX, CHARGE_PROBE, CHARGED, FIELD_PROBE, FLAT, GAME_OVER_PROBE, PLAY_AT, QUIT_BOX, SHOT,
        TITLE_PROBE} from '../driver/facts.mjs';
import {TOUCH_HOLD_MS} from '../driver/game.mjs';
import {pageUrl} from '../driver/server.mjs';

const LONG_PRESS_MS = 1000;
// Frames the page has, after a long press, to scroll, zoom or open a menu.
const FRAMES_AFTER_PRESS = 12;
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

export const flows = [
  {
    page: pageUrl('flat'),
    viewport: PHONE,
    cases: [
      ['a tap on the title starts a game; taps kill the marchers they are aimed at', async (game, {figures}) => {
        await game.started();
        await game.waitForPixel(TITLE_PROBE, FLAT.title, 'the title');
        await game.tap(...PLAY_AT);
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
        figures.touch_latency_frames = await game.until('the pointer where the finger touched',
                                                        () => game.evaluate(() => window.latency ?? null));
        await finger.end();
        const before = await game.score();
        let misses = 0;
        for (let kills = 0; kills < TOUCH_KILLS;) {
          if (await game.touchKill()) ++kills;
          else check(++misses <= TOUCH_MISSES, `${misses} of the taps aimed at marchers missed`);
        }
        const after = await game.score();
        check(after === before + TOUCH_KILLS, `the score went from ${before} to ${after}`);
        return `${TOUCH_KILLS} kills, ${misses} taps too late; the pointer drawn ${figures.touch_latency_frames} ` +
          'frames after the touch';
      }, NO_TOUCH],
      ['a two-finger tap with the charge above 10 fires a burst where the second finger touches', async (game) => {
        for (let tries = 0; !same(await game.pixel(...CHARGE_PROBE), CHARGED);) {
          if (!await game.touchKill()) check(++tries <= TOUCH_MISSES, 'no charge above 10');
        }
        const [x, y] = BURST_AT;
        const first = await game.page.touchscreen.touchStart(...await game.at(400, 60));
        await sleep(TOUCH_HOLD_MS);
        const second = await game.page.touchscreen.touchStart(...await game.at(x, y));
        await sleep(TOUCH_HOLD_MS);
        await second.end();
        await first.end();
        const shots = await game.until('shots in the air near the second finger', async () => {
          const n = await game.count(SHOT, [x - BURST_REACH, 0, 2 * BURST_REACH, y + BURST_REACH]);
          return n > 0 ? n : null;
        }, undefined, 10);
        check(!same(await game.pixel(...CHARGE_PROBE), CHARGED), 'the burst did not spend 10 of the charge');
        await game.shot('touch_burst');
        return `${shots} shot pixels within ${BURST_REACH} pixels of (${x}, ${y})`;
      }, NO_TOUCH],
      ['the End game button shows in play and gives the game-over screen', async (game) => {
        check(await game.buttonShown('#end-game'), 'no End game button in play');
        const help = await game.text('#status');
        check(/^Tap /.test(help) && /End game/.test(help), `the help line says: ${help}`);
        const box = await game.canvasBox();
        await game.tapPage('#end-game');
        await game.waitForPixel(GAME_OVER_PROBE, FLAT.game_over, 'the game-over screen');
        check(!await game.buttonShown('#end-game'), 'the End game button stays on the game-over screen');
        const still = await game.canvasBox();
        check(JSON.stringify(still) === JSON.stringify(box), `the canvas moved from ${JSON.stringify(box)} to ${
          JSON.stringify(still)}`);
        await game.shot('touch_game_over');
        return 'the game-over screen; the canvas kept its place';
      }, NO_TOUCH],
      ['taps on the game-over boxes play again, then quit', async (game) => {
        await game.tap(...AGAIN_BOX);
        // A finger still down as the title comes skips it (NOT-BUGS.md).
        const title = await game.until('the title or the field', async () => {
          const seen = await game.pixel(...TITLE_PROBE);
          return same(seen, FLAT.title) ? 'title' : same(seen, FLAT.field) ? 'field' : null;
        });
        if (title === 'title') {
          await game.tap(...PLAY_AT);
          await game.waitForPixel(FIELD_PROBE, FLAT.field, 'the field after a tap on the title');
        }
        await game.tapPage('#end-game');
        await game.waitForPixel(GAME_OVER_PROBE, FLAT.game_over, 'the second game-over screen');
        await game.tap(...QUIT_BOX);
        const said = await game.until('the page saying the game ended', () => game.text('#ended'));
        return `"${said.trim()}"`;
      }, NO_TOUCH],
    ],
  },
  {
    page: pageUrl('flat'),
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
        await game.waitFrames(FRAMES_AFTER_PRESS);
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
    page: pageUrl('flat'),
    viewport: PHONE,
    cases: [['a mouse and a touch screen on one page both play, in any order; the pointer follows the canvas ' +
      'as the screen turns', async (game) => {
      await game.started();
      await game.play();
      await game.kill();
      let misses = 0;
      while (!await game.touchKill()) check(++misses <= TOUCH_MISSES, `${misses} of the taps aimed at marchers missed`);
      await game.kill();
      const upright = await game.canvasBox();
      await game.page.setViewport({...PHONE, width: PHONE.height, height: PHONE.width});
      await waitFor('the canvas to fit the turned screen',
                    async () => JSON.stringify(await game.canvasBox()) !== JSON.stringify(upright));
      await game.canvasHeldStill();
      game.box = null;
      for (const [x, y] of [[60, 440], [420, 440]]) {
        await game.tap(x, y);
        await game.waitForPixel([x, y], FLAT.pointer, `the pointer where a tap touched (${x}, ${y})`);
      }
      await game.move(240, 440);
      await game.waitForPixel([240, 440], FLAT.pointer, 'the pointer where the mouse moved');
      return `mouse, touch and mouse kills; the canvas turned from ${upright.map(Math.round)} to ${
        (await game.canvasBox()).map(Math.round)}, and taps landed where aimed`;
    }, NO_TOUCH]],
  },
  // What the page asks of a phone's browser over the game, as the browser
  // computes it; Safari's own callout and bars cannot be had here.
  {
    page: pageUrl('flat'),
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
        const shown = await game.buttonShown('#full-screen');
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
];
