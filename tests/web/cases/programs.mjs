// The test programs built as wasm (tests/web/CMakeLists.txt): the timer's
// rate and the simulation's tables, run in the browsers. A program's exit
// status is lost once it has given the browser a turn (page.js): each is
// judged by what it printed.
// Each flow is a page and its cases in order (tests/web/run.mjs): a new
// case joins the flow whose page it needs, or comes in a flow of its own.

import {CHROMIUM_ONLY, CPU_SLOWDOWN, PHONE} from '../driver/browsers.mjs';
import {check, waitFor} from '../driver/checks.mjs';
import {pageUrl} from '../driver/server.mjs';

// The timer's rate, within one per cent, over ten seconds of the page's
// clock. The timer is brought up to date from that clock at each turn the
// program gives the browser, so a busy machine delays its ticks but does
// not lose them: a timer that counts turns, or drops time, fails here.
const TICKS_PER_SECOND = 100;
const TIMER_TOLERANCE = 0.01;
const LEAST_SECONDS = 10;
// What no program takes to end unless it has stopped: the timer's runs ten
// seconds.
const PROGRAM_MS = 60000;
const PROGRAM_POLL_MS = 200;

function timerLine(line) {
  const [, ticks, seconds] = line.match(/^(\d+) ticks in ([\d.]+) s/) ?? [];
  return seconds >= LEAST_SECONDS && Math.abs(ticks / seconds / TICKS_PER_SECOND - 1) <= TIMER_TOLERANCE;
}

// Waits for the program to end, and resolves to the line it printed that
// `good` takes, or fails with all it printed.
async function printed(game, program, good) {
  await waitFor(`${program} to end`, () => game.evaluate(() => Module.ended !== null), PROGRAM_MS, PROGRAM_POLL_MS);
  const lines = await game.evaluate(() => Module.printed);
  const said = lines.find(good);
  check(said !== undefined && !lines.some((l) => /FAILED/.test(l)), `${program} printed: ${lines.join('\n')}`);
  return said;
}

export const flows = [
  {
    page: pageUrl('programs', 'timer_rate.html'),
    viewport: PHONE,
    cases: [['slowed four times, the timer still counts 100 a second', async (game, {figures}) => {
      const session = await game.page.createCDPSession();
      await session.send('Emulation.setCPUThrottlingRate', {rate: CPU_SLOWDOWN});
      figures.slowed_4x_timer = await printed(game, 'timer_rate', timerLine);
      return figures.slowed_4x_timer;
    }, CHROMIUM_ONLY.throttling]],
  },
  ...[['the timer counts 100 a second over 10 s', 'timer_rate', timerLine],
    ['the tick tables and the replay golden file pass as wasm', 'tick_tests',
      (line) => /^\[ {2}PASSED {2}\] \d+ tests/.test(line)]]
    .map(([name, program, good]) => ({
      page: pageUrl('programs', `${program}.html`),
      cases: [[name, async (game, {figures}) => {
        figures[program] = await printed(game, program, good);
        return figures[program];
      }]],
    })),
];
