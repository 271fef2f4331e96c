// The mouse and the keys: the game played with them from the title to its
// end, and keys that reach the game, or not, on a host's page.
// Each flow is a page and its cases in order (tests/web/run.mjs): a new
// case joins the flow whose page it needs, or comes in a flow of its own.

import {check, same, sleep} from '../driver/checks.mjs';
import {CHARGE_PROBE, CHARGED, FIELD_PROBE, FIELD_SIZE, FLAT, GAME_OVER_PROBE, PLAY_AT, SHOT, START_SCORE, TITLE_PROBE,
        VERSION, VERSION_BOX, WHITE} from '../driver/facts.mjs';
import {EMBED, hostOrigin, PAGES, pageUrl} from '../driver/server.mjs';

// Ink of the version text that shows it drawn.
const VERSION_INK = 60;
// Kills that may be needed to charge the bar above 10.
const MOST_KILLS_TO_CHARGE = 20;
// Frames of play in which a key held or typed elsewhere would have ended
// the game.
const FRAMES_WATCHED = 30;

// WebKitGTK's WebDriver lets a right button go as the left one (mouseup
// button 0), so for the rest of the session each event says the right
// button is held: the left button is not left pressed, but the title then
// leaves at once.
const RIGHT_HELD = 'after a right click its WebDriver holds the right button down for good (the release comes as ' +
  'button 0), so the title leaves at once';

export const flows = [
  {
    page: pageUrl('flat'),
    cases: [
      ['the title shows its version text and the pointer', async (game) => {
        await game.started();
        await game.waitForPixel(TITLE_PROBE, FLAT.title, 'the title picture');
        const [x, y, w, h] = VERSION_BOX;
        const ink = await game.count(WHITE, VERSION_BOX);
        check(ink >= VERSION_INK, `only ${ink} white pixels of "Version: ${VERSION}" at (${x}, ${y})`);
        const beyond = await game.count(WHITE, [x + w, y, 100, h]);
        check(beyond === 0, `${beyond} white pixels right of the version text`);
        await game.shot('title');
        await game.move(...PLAY_AT);
        await game.waitForPixel(PLAY_AT, FLAT.pointer, `the pointer at (${PLAY_AT})`);
        check(same(await game.pixel(PLAY_AT[0], PLAY_AT[1] + 20), FLAT.title), 'the title went before any press');
        return `"Version: ${VERSION}", ${ink} white pixels`;
      }],
      ['a quick left click leaves the title, and one kills the marcher it is aimed at', async (game) => {
        await game.play();
        check(await game.score() === START_SCORE, 'a new game does not show its starting score');
        check(!await game.buttonShown('#end-game'), 'an End game button shows with no touch screen seen');
        const [left, top] = await game.kill();
        return `killed the marcher at (${left}, ${top})`;
      }],
      ['a right click with the charge above 10 fires a burst', async (game) => {
        let kills = 1;
        while (!same(await game.pixel(...CHARGE_PROBE), CHARGED)) {
          check(kills++ < MOST_KILLS_TO_CHARGE, `no charge above 10 after ${MOST_KILLS_TO_CHARGE} kills`);
          await game.kill();
        }
        await game.click(240, 300, {button: 'right'});
        const shots = await game.until('shots in the air', async () => {
          const n = await game.count(SHOT, [0, 0, FIELD_SIZE, FIELD_SIZE]);
          return n > 0 ? n : null;
        }, undefined, 10);
        check(!same(await game.pixel(...CHARGE_PROBE), CHARGED), 'the burst did not spend 10 of the charge');
        await game.shot('play');
        return `${shots} shot pixels after ${kills - 1} kills`;
      }],
      ['Esc gives the game-over screen with the score', async (game) => {
        // The burst's shots may still kill: the score to show is that of
        // the last frame of play.
        await game.watchScreens();
        await game.page.keyboard.press('Escape');
        await game.waitForPixel(GAME_OVER_PROBE, FLAT.game_over, 'the game-over screen');
        const [over] = await game.screens();
        const shown = await game.score();
        check(over?.name === 'game_over' && shown === over.score,
              `the game-over screen shows ${shown}, the game ended at ${over?.score} (${over?.name})`);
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
        const said = await game.until('the page saying the game ended', () => game.text('#ended'));
        check(await game.evaluate(() => document.getElementById('canvas').hidden), 'the canvas is still shown');
        check(await game.text('#message') === null, 'a problem is shown');
        await game.shot('ended');
        game.checkOriginAndErrors();
        return `"${said.trim()}"`;
      }],
    ],
  },
  {
    page: `${hostOrigin}${EMBED}`,
    frame: PAGES.flat,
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
        await game.waitFrames(FRAMES_WATCHED);
        check(same(await game.pixel(...FIELD_PROBE), FLAT.field), 'the game ended: Esc stayed held');
        await game.page.click('#outside');
        const [x, y] = await game.marcher();
        await game.until(`the marcher at (${x}, ${y}) moving on while the page has no focus`,
                         async () => (await game.marchers()).some(([x2, y2]) => x2 === x && y2 > y));
        check(!await game.evaluate(() => document.hasFocus()), 'the game took the focus back');
        return 'the game played on without the focus';
      }],
    ],
  },
  {
    page: pageUrl('guest'),
    cases: [['on a host\'s page without an iframe, keys typed in its field stay there; a click gives the game them', async (game) => {
      await game.started();
      await game.play();
      await game.page.click('#host-field');
      for (const key of ['KeyG', 'KeyO', ' ', 'KeyP', 'ArrowLeft', 'KeyQ', 'Escape']) {
        await game.page.keyboard.press(key);
      }
      const typed = await game.evaluate(() => document.getElementById('host-field').value);
      check(typed === 'go qp', `the host's field holds "${typed}", not "go qp"`);
      await game.waitFrames(FRAMES_WATCHED);
      check(same(await game.pixel(...FIELD_PROBE), FLAT.field), 'Esc typed in the host\'s field ended the game');
      // Below the field, where a click hits no marcher.
      await game.click(240, 500);
      await game.page.keyboard.press('Escape');
      await game.waitForPixel(GAME_OVER_PROBE, FLAT.game_over, 'the game-over screen after Esc with the focus');
      return `the field took "${typed}"; Esc after a click on the game ended it`;
    }]],
  },
];
