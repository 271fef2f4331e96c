// How the game keeps pace with the page, and what it costs. Frames wait for
// the display's refresh (NOT-BUGS.md), so the game's frames are counted
// against the page's own refreshes (requestAnimationFrame) over the same
// span: a busy machine gives the page fewer refreshes a second, and the
// game as many frames as refreshes still. Frames and refreshes a second are
// figures, not verdicts.

import fs from 'node:fs';

import {check, sleep, STOPPED_MS} from './checks.mjs';

// Refreshes counted: two seconds at 60 a second.
export const PACE_REFRESHES = 120;
// The game draws a frame at each refresh. The fewest it may draw: a frame
// drawn every other refresh, or one that waits for a timer's turn after
// the refresh before it draws, makes half as many or fewer.
const FEWEST_FRAMES_A_REFRESH = 0.9;
// The most: one more than refreshes, a frame drawn as the count began.
// Frames that do not wait for the refresh make several times as many.
const MOST_EXTRA_FRAMES = 1;
// How often the page is asked whether its count is done: seldom, so as to
// take little of the time counted.
const ASK_MS = 100;

// Counts `refreshes` refreshes of the page and the game's frames drawn
// meanwhile: {frames, refreshes, ms}. However slow the refreshes come, only
// a page that gives none for STOPPED_MS has stopped.
export async function pace(game, refreshes = PACE_REFRESHES) {
  await game.evaluate((wanted) => {
    window.paceCounted = {seen: 0, done: null};
    const [frames, start] = [Module.frames, performance.now()];
    const counted = () => {
      if (++window.paceCounted.seen < wanted) {
        requestAnimationFrame(counted);
      } else {
        window.paceCounted.done = {frames: Module.frames - frames, refreshes: wanted, ms: performance.now() - start};
      }
    };
    requestAnimationFrame(counted);
  }, refreshes);
  let [seen, seenAt] = [0, Date.now()];
  for (;;) {
    const now = await game.evaluate(() => window.paceCounted);
    if (now.done) return now.done;
    if (now.seen !== seen) [seen, seenAt] = [now.seen, Date.now()];
    check(Date.now() - seenAt <= STOPPED_MS, `the page gave no refresh in ${STOPPED_MS / 1000} s`);
    await sleep(ASK_MS);
  }
}

// A frame at each refresh, neither fewer nor more.
export function checkPace({frames, refreshes}, what) {
  check(frames >= FEWEST_FRAMES_A_REFRESH * refreshes && frames <= refreshes + MOST_EXTRA_FRAMES,
        `${what}: ${frames} frames in ${refreshes} refreshes of the page`);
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

// What the screen showing now costs, over PACE_REFRESHES refreshes: frames
// a second, the busiest share of that time any of the browser's main
// threads took (the page's, which runs the game), and the frames and
// refreshes counted.
export async function cost(browser, game) {
  const CLOCK_TICKS_PER_SECOND = 100;  // Linux's clock ticks (USER_HZ)
  const [ticks0, t0] = [mainThreadTicks(browser), Date.now()];
  const counted = await pace(game);
  const [ticks1, t1] = [mainThreadTicks(browser), Date.now()];
  const busiest = Math.max(...[...ticks1].map(([pid, t]) => t - (ticks0.get(pid) ?? t)));
  return {fps: Math.round(1000 * counted.frames / counted.ms),
          busy: Math.round(100 * busiest / CLOCK_TICKS_PER_SECOND / ((t1 - t0) / 1000)),
          frames: counted.frames, refreshes: counted.refreshes};
}

export const said = ({fps, busy}) => `${fps} frames a second, main thread busy ${busy} %`;
