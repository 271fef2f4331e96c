// One page of the game (or of a test program) in a browser context of its
// own: what it shows, the input it is given as a player gives it, and what
// it printed and asked for.

import path from 'node:path';

import {SHOTS_DIR} from './build.mjs';
import {check, Failure, same, sleep, STOPPED_MS, waitFor} from './checks.mjs';
import {BODIES, BODY, FIELD_PROBE, FIELD_SIZE, FLAT, HEIGHT, MINES_CELLS, DIGIT_PROBE_X, DIGIT_ROW, PLAY_AT,
        SCORE_CELLS, TITLE_PROBE, WIDTH} from './facts.mjs';
import {flatNumber, pageCount, pageFrame, pagePixels} from './pixels.mjs';
import {origin} from './server.mjs';

// Waits on the game are counted in its own frames, which a busy machine
// draws later but not fewer of: a screen answers input within a frame or
// two of its reaching the page (which may take a busy browser a while),
// and marchers come into sight within a second of play.
export const SCREEN_FRAMES = 600;
export const MARCHER_FRAMES = 600;
export const VIEWPORT = {width: 620, height: 720};

// Aimed presses. A click aims this far into a marcher's body from its
// left edge (its hit box is 2 to 24).
const AIM_X = 13;
// The pointer waits this far below the body it aims at, and further each
// time the body came onto it before a frame showed it there.
const LEAD = 20;
const MOST_LEAD = 4 * LEAD;
// The lowest row the pointer waits on: the body passes it before the
// marcher gets through at row 451.
const LOWEST_AIM_ROW = 440;
// Two frames tell the marchers' speeds once one of them moved this far.
const RANK_PX = 8;
// A press goes only while the body is at most this far onto the pointer:
// one seen further on comes too late, and the pointer is put below again.
const ONTO_PX = 10;
// Frames in which aims may be given up (the body came onto the pointer
// unseen, or went out of sight) before a press goes: more end the test.
const AIM_FRAMES = 3000;
// Presses aimed at a marcher (and not landed on it: a press sent late) a
// kill may take.
export const KILL_TRIES = 3;
// How long a finger stays down for a tap.
export const TOUCH_HOLD_MS = 50;

// Aimed presses sent, those that killed nothing (sent too late) and those
// that killed another marcher than the one aimed at (one that overlapped
// it), and aims given up before a press went, in this run: told at its end.
export const AIMS = {presses: 0, missed: 0, others: 0, givenUp: 0};

const DIGIT_POINTS = (cells) => cells.map((x) => [x + DIGIT_PROBE_X, DIGIT_ROW]);

export class Game {
  // `prepare(page)`, if given, runs before the page is opened.
  static async open(browser, url, viewport = VIEWPORT, prepare = async () => {}) {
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

  // ---- Waits.

  // The game's frames shown so far (index.html's counter).
  frames() {
    return this.evaluate(() => window.Module?.frames ?? 0);
  }

  async started() {
    await waitFor('the first frame', async () => (await this.frames()) > 0, STOPPED_MS, 50);
  }

  // Polls `test` as waitFor does, for at most `frames` of the game's
  // frames; a game that draws none for STOPPED_MS has stopped. The frames
  // are read before each look, so that a look that fails after the last
  // frame allowed saw a frame past it.
  async until(what, test, frames = SCREEN_FRAMES, every = 20) {
    const budget = this.frameBudget(what, frames);
    for (;;) {
      const now = await this.frames();
      const seen = await test();
      if (seen && seen.ok !== false) return seen;
      budget(now, seen?.why);
      await sleep(every);
    }
  }

  // As until, looking at frames of play (readFrame(strip)) as fast as they
  // can be read: `judge(frame)` resolves to what it saw, or null.
  async untilFrame(what, strip, judge, frames = SCREEN_FRAMES) {
    const budget = this.frameBudget(what, frames);
    for (;;) {
      const frame = await this.readFrame(strip);
      const seen = judge(frame);
      if (seen) return seen;
      budget(frame.frames);
    }
  }

  // Counts the frames seen by a wait: throws once more than `frames` have
  // been drawn since the first seen, or none for STOPPED_MS.
  frameBudget(what, frames) {
    let first = null;
    let last = null;
    let lastAt = Date.now();
    return (now, why) => {
      const said = why ? ` (${why})` : '';
      first ??= now;
      if (now - first > frames) throw new Failure(`${what}: not within ${frames} frames${said}`);
      if (now !== last) {
        [last, lastAt] = [now, Date.now()];
      } else if (Date.now() - lastAt > STOPPED_MS) {
        throw new Failure(`${what}: the game drew no frame in ${STOPPED_MS / 1000} s${said}`);
      }
    };
  }

  // Waits until the game has drawn `count` frames more.
  async waitFrames(count) {
    const first = await this.frames();
    await this.until(`${count} frames`, async () => (await this.frames()) - first >= count, count + 1);
  }

  // ---- What the canvas shows.

  async pixel(x, y) {
    return (await this.evaluate(pagePixels, [[x, y]]))[0];
  }

  waitForPixel([x, y], rgb, what, frames = SCREEN_FRAMES) {
    return this.until(what, async () => {
      const seen = await this.pixel(x, y);
      return {ok: same(seen, rgb), why: `(${x}, ${y}) is ${seen}, not ${rgb}`};
    }, frames);
  }

  // How many pixels of the colour lie in the rectangle.
  count(rgb, box) {
    return this.evaluate(pageCount, rgb, box);
  }

  // One frame as the page holds it: {frames, at, drawnAt, pressedAt,
  // marchers, score, mines}; given [left, width], only the marchers in
  // those columns.
  async readFrame(strip = [0, FIELD_SIZE]) {
    const points = DIGIT_POINTS([...SCORE_CELLS, ...MINES_CELLS]);
    const seen = await this.evaluate(pageFrame, BODIES, BODY, FIELD_SIZE, points, strip);
    return {...seen, score: flatNumber(seen.pixels.slice(0, SCORE_CELLS.length)),
            mines: flatNumber(seen.pixels.slice(SCORE_CELLS.length))};
  }

  // The top-left corners of the marchers' bodies wholly on the field.
  async marchers() {
    return (await this.readFrame()).marchers;
  }

  // A number drawn in the flat pack's digits in the given cells, or null.
  // The cells are read from one frame: read one by one, 9 turning to 10
  // could read as 0.
  async number(cells) {
    return flatNumber(await this.evaluate(pagePixels, DIGIT_POINTS(cells)));
  }

  score() {
    return this.number(SCORE_CELLS);
  }

  mines() {
    return this.number(MINES_CELLS);
  }

  // The page's text where the game says what happened.
  text(selector) {
    return this.evaluate((s) => {
      const e = document.querySelector(s);
      return e && !e.hidden ? e.textContent : null;
    }, selector);
  }

  buttonShown(selector) {
    return this.evaluate((s) => {
      const e = document.querySelector(s);
      return !e.hidden && getComputedStyle(e).visibility === 'visible';
    }, selector);
  }

  canvasBox() {
    return this.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return [r.left, r.top, r.width, r.height];
    });
  }

  // Waits until the canvas stays where it is over two frames: a turned
  // screen fires more than one resize, and the page fits the canvas after
  // each, so a busy page may move it again after its first move.
  async canvasHeldStill() {
    await waitFor('the canvas to hold still', async () => {
      const before = JSON.stringify(await this.canvasBox());
      await this.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      return before === JSON.stringify(await this.canvasBox());
    });
  }

  async shot(name) {
    if (SHOTS_DIR) await this.page.screenshot({path: path.join(SHOTS_DIR, `${this.browserName}-${name}.png`)});
  }

  // Nothing asked of another origin; nothing thrown on the page.
  checkOriginAndErrors() {
    const elsewhere = this.requests.filter((url) => !url.startsWith(`${origin}/`) && !url.startsWith('data:'));
    check(elsewhere.length === 0, `requests left the page's origin: ${elsewhere.join(', ')}`);
    const thrown = this.printed.filter((line) => line.startsWith('pageerror'));
    check(thrown.length === 0, thrown.join(' | '));
  }

  // Nothing printed as an error, nor thrown.
  checkNoErrors() {
    const errors = this.printed.filter((line) => /^(pageerror|error):/.test(line));
    check(errors.length === 0, errors.join(' | '));
  }

  // From now on the page keeps each screen the game turns to, and the
  // score the canvas showed as it turned, that of the last frame of the
  // screen before (window.screens); until the program ends.
  watchScreens() {
    return this.evaluate((points) => {
      window.screens = [];
      const shown = Module.gameScreen;
      Module.gameScreen = (name) => {
        const context = document.getElementById('canvas').getContext('2d');
        window.screens.push({name, frames: Module.frames, score: points.map(([x, y]) => Array.from(
          context.getImageData(x, y, 1, 1).data.slice(0, 3)))});
        shown(name);
      };
    }, DIGIT_POINTS(SCORE_CELLS));
  }

  // The screens the game turned to since watchScreens: [{name, frames,
  // score}], the score that of the last frame before.
  async screens() {
    return (await this.evaluate(() => window.screens)).map((seen) => ({...seen, score: flatNumber(seen.score)}));
  }

  // Runs an async function in the page and resolves to what it resolves
  // to. WebKit's driver waits for no promise, so the page keeps the result
  // until it is read.
  async inPage(fn, ...args) {
    const key = await this.evaluate((source, args) => {
      const results = (window.testResults ??= []);
      results.push(null);
      const at = results.length - 1;
      Promise.resolve().then(() => (0, eval)(`(${source})`)(...args))
        .then((value) => { results[at] = {value}; }, (error) => { results[at] = {error: String(error)}; });
      return at;
    }, fn.toString(), args);
    const {value, error} = await waitFor('the page\'s answer',
                                         () => this.evaluate((at) => window.testResults[at], key));
    if (error !== undefined) throw new Failure(error);
    return value;
  }

  // ---- Input: the mouse.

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

  // A quick left click where the pointer is.
  async press() {
    await this.page.mouse.down();
    await this.page.mouse.up();
  }

  // From the title into a game.
  async play() {
    await this.waitForPixel(TITLE_PROBE, FLAT.title, 'the title');
    await this.click(...PLAY_AT);
    await this.waitForPixel(FIELD_PROBE, FLAT.field, 'the field after a click on the title');
  }

  // ---- Input: touch.

  // A tap at a point of the page.
  async tapAt(x, y) {
    const finger = await this.page.touchscreen.touchStart(x, y);
    await sleep(TOUCH_HOLD_MS);
    await finger.end();
  }

  // A tap at a pixel of the canvas.
  async tap(x, y) {
    await this.tapAt(...await this.at(x, y));
  }

  // A tap on an element of the page, by its middle.
  async tapPage(selector) {
    await this.tapAt(...await this.evaluate((s) => {
      const r = document.querySelector(s).getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    }, selector));
  }

  // ---- Presses aimed at falling marchers.

  // A marcher wholly on the field, its top between the two rows given.
  async marcher(highest = 1, lowest = 380) {
    return this.until(`a marcher between rows ${highest} and ${lowest}`, async () => {
      const all = (await this.marchers()).filter(([, top]) => top >= highest && top <= lowest);
      return all.length > 0 ? all[0] : null;
    }, MARCHER_FRAMES);
  }

  // The slowest of the marchers in sight that leave room below them for
  // the pointer `lead` pixels under their bodies: by two frames, as they
  // fall straight down at steady speeds. Resolves to its [left, top] in the
  // later frame.
  async slowestMarcher(lead) {
    const lowest = LOWEST_AIM_ROW - BODY[1] - lead;
    let first = await this.readFrame();
    return this.until(`a marcher above row ${lowest} seen in two frames`, async () => {
      const now = await this.readFrame();
      const moves = now.marchers.filter(([, top]) => top <= lowest).map(([left, top]) => {
        const before = first.marchers.filter(([x, y]) => x === left && y <= top).map(([, y]) => top - y);
        return [left, top, before.length > 0 ? Math.min(...before) : null];
      }).filter(([, , moved]) => moved !== null);
      // None of these in the first frame: the next is compared with this one.
      if (moves.length === 0) first = now;
      if (!moves.some(([, , moved]) => moved >= RANK_PX)) return null;
      const [left, top] = moves.filter(([, , moved]) => moved > 0).sort((a, b) => a[2] - b[2])[0];
      return [left, top];
    }, MARCHER_FRAMES);
  }

  // From now on the page keeps the frames shown as each press reached it
  // (window.pressedAt), before the game takes it.
  countPresses() {
    return this.evaluate(() => {
      if (window.pressedAt) return;
      window.pressedAt = [];
      window.addEventListener('pointerdown', () => window.pressedAt.push(window.Module?.frames ?? 0), {capture: true});
    });
  }

  // A press aimed at a marcher. The pointer waits in the column of the
  // slowest marcher in sight, below its body (`place`, where a move of the
  // mouse kills nothing); once a frame shows the body come down onto it,
  // `press` goes at once: it has the whole time the body takes to pass
  // the pointer to land (270 ms and more), however busy the machine. The
  // press is judged by the frames before and after it: {scored, killed,
  // left, top}, where a kill put the score one up (scored) and took the
  // marcher away, and a miss left the score as it was while the marcher
  // moved on.
  async aimedPress(place, press) {
    const start = await this.frames();
    for (let lead = LEAD; ; lead = Math.min(2 * lead, MOST_LEAD)) {
      check(await this.frames() - start <= AIM_FRAMES, `no press could go in ${AIM_FRAMES} frames of aims`);
      const [left, top] = await this.slowestMarcher(lead);
      const column = [left - 1, BODY[0] + 2];
      const [x, y] = [left + AIM_X, top + BODY[1] + lead];
      await this.countPresses();
      await place(x, y);
      // The body's top row on the pointer's column: wholly above it up to
      // y - 29; from y - 28 to y - 2, on it, whether the game rounds its
      // position or cuts it. A press goes in the first ONTO_PX of that.
      const above = y - BODY[1] + 1;
      const lastOn = above + ONTO_PX;
      let seenAbove = false;
      const onPointer = (frame) => {
        const body = frame.marchers.filter(([x2, y2]) => x2 === left && y2 >= top).sort((a, b) => a[1] - b[1])[0];
        if (!body || body[1] > lastOn) return {lost: true};
        if (body[1] <= above) {
          seenAbove = true;
          return null;
        }
        return seenAbove ? {frame, top: body[1]} : {lost: true};
      };
      const on = await this.untilFrame(`the marcher at column ${left} coming onto the pointer at row ${y}`, column,
                                       onPointer, MARCHER_FRAMES);
      if (on.lost) {
        ++AIMS.givenUp;
        continue;
      }
      ++AIMS.presses;
      const pressesBefore = on.frame.pressedAt.length;
      await press(x, y);
      // The press reaches the page some time after it is sent: the frames
      // after it that count are those drawn once it has, when the game has
      // taken it at its next tick. One such frame, and one after it with
      // the marcher moved on or gone, or the score changed, tell.
      const before = on.frame.score;
      let first = null;
      const after = await this.untilFrame(`a frame after the press at (${x}, ${y})`, column, (frame) => {
        const reached = frame.pressedAt[pressesBefore];
        if (reached === undefined || frame.frames <= reached) return null;
        const body = frame.marchers.find(([x2, y2]) => x2 === left && y2 >= on.top);
        if (frame.score !== before) return {frame, body};
        if (first === null) {
          first = {frames: frame.frames, top: body?.[1] ?? Infinity};
          return null;
        }
        return frame.frames > first.frames && (!body || body[1] > first.top) ? {frame, body} : null;
      }, MARCHER_FRAMES);
      const score = after.frame.score;
      check(score === before || score === before + 1, `one press took the score from ${before} to ${score}`);
      const scored = score === before + 1;
      AIMS.missed += scored ? 0 : 1;
      AIMS.others += scored && after.body ? 1 : 0;
      return {scored, killed: scored && !after.body, left, top: on.top};
    }
  }

  // Kills a marcher with a click aimed at it, and resolves to where it was.
  // A click sent so late that the marcher had passed, or one that killed
  // another marcher come into its place, is tried again on another, twice
  // at most; the pointer's own cases check where clicks land.
  async kill() {
    for (let tries = 1; ; ++tries) {
      const {killed, left, top} = await this.aimedPress((x, y) => this.move(x, y), () => this.press());
      if (killed) return [left, top];
      check(tries < KILL_TRIES, `${KILL_TRIES} clicks aimed at marchers killed none of them`);
    }
  }

  // A tap aimed at a marcher: whether it killed (false: the tap came after
  // the marcher had passed).
  async touchKill() {
    return (await this.aimedPress(async () => {}, (x, y) => this.tap(x, y))).scored;
  }
}
