// The browser tests of one case file, in one engine. Each case drives the
// real page with real mouse, key and touch events and reads the canvas's
// pixels, with the flat-colour pack of the end-to-end tests as they read
// screenshots; the test programs (the timer's rate, the simulation's
// tables) run in the browsers too and are read from their pages.
//
// Usage: node tests/web/run.mjs ENGINE CASES
//   ENGINE: chromium, firefox or webkit (driver/browsers.mjs)
//   CASES:  a case file of tests/web/cases/ by its name: touch runs
//           cases/touch.mjs
// What it tests is built by tools/web.sh (driver/build.mjs tells where).
// WEB_CASES, a regular expression, runs only the cases it matches;
// WEB_FIGURES=1 checks the figures that need a machine with nothing beside
// (run one test at a time); WEB_SHOTS=DIR leaves screenshots there. Prints
// PASS, FAIL or SKIP (what the engine cannot be made to do) for each case,
// then the figures taken, and last "web: N passed, M failed[, K skipped]".
// tests/web/run.sh runs it, and ctest runs each engine and case file as a
// test of its own (tests/run/CMakeLists.txt).
//
// A case file exports `flows`: each flow is a page (`page`, its URL; with
// `viewport`, and `frame`, part of the URL of the iframe that holds the
// game) and its cases, run in order on that one page; after a failure the
// rest of the flow fails unrun. A case is [title, run, cannot]:
// `run(game, {browser, figures})` resolves to what it saw, told after PASS;
// `cannot`, if given, names the engines that cannot be made to run it and
// why: they skip it, and the flow goes on.

import process from 'node:process';

import {launch, removeProfiles} from './driver/browsers.mjs';
import {Failure, waitFor} from './driver/checks.mjs';
import {AIMS, Game} from './driver/game.mjs';
import {closeServers} from './driver/server.mjs';
import {Unsupported} from './webdriver.mjs';

const [engine, file] = process.argv.slice(2);
if (!engine || !file || !/^\w+$/.test(file)) {
  console.error('usage: node tests/web/run.mjs ENGINE CASES');
  process.exit(2);
}
const {flows} = await import(`./cases/${file}.mjs`);
const only = process.env.WEB_CASES ? new RegExp(process.env.WEB_CASES) : null;

async function openFlow(browser, flow) {
  const game = await Game.open(browser, flow.page, flow.viewport);
  if (flow.frame) {
    game.frame = await waitFor('the game\'s frame',
                               async () => (await game.page.frames()).find((f) => f.url().includes(flow.frame)));
  }
  return game;
}

// Runs the flows in the browser; resolves to {passed, failed, skipped,
// reruns}. A case whose web process crashed (WebKit's log tells) runs once
// more, on a fresh page brought to it by the cases of its flow before it; a
// second crash fails it.
async function runFlows(browser, figures) {
  const counts = {passed: 0, failed: 0, skipped: 0, reruns: 0};
  const crashes = () => browser.crashes?.() ?? 0;
  for (const flow of flows) {
    const cases = flow.cases.filter(([title]) => !only || only.test(title));
    if (cases.length === 0) continue;
    let game = null;
    let broken = null;
    let skippedBefore = null;
    for (const [index, [title, run, cannot = {}]] of cases.entries()) {
      if (cannot[engine]) {
        ++counts.skipped;
        console.log(`SKIP ${engine}: ${title}: ${cannot[engine]}`);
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
          console.log(`RERUN ${engine}: ${title}: its web process crashed (${e.message.split('\n')[0]})`);
          await game?.close().catch(() => {});
          game = await openFlow(browser, flow);
          for (const [, earlier, skips = {}] of cases.slice(0, index)) {
            if (!skips[engine]) await earlier(game, {browser, figures});
          }
          detail = await run(game, {browser, figures});
        }
        ++counts.passed;
        console.log(`PASS ${engine}: ${title} (${((Date.now() - t0) / 1000).toFixed(1)} s): ${detail}`);
      } catch (e) {
        if (e instanceof Unsupported) {
          ++counts.skipped;
          skippedBefore ??= title;
          console.log(`SKIP ${engine}: ${title}: ${e.message}`);
          continue;
        }
        ++counts.failed;
        broken ??= title;
        const crashed = crashes() - crashesBefore > 1 ? 'its web process crashed twice; ' : '';
        console.log(`FAIL ${engine}: ${title}: ${crashed}${e instanceof Failure ? e.message : e.stack}`);
        if (game) console.log(`  the page printed: ${game.printed.slice(-10).join(' | ') || 'nothing'}`);
      }
    }
    if (game) await game.close().catch((e) => console.log(`  ${engine}: the page did not close: ${e.message}`));
  }
  return counts;
}

let counts = {passed: 0, failed: 1, skipped: 0};
try {
  const started = Date.now();
  let browser;
  try {
    browser = await launch(engine);
  } catch (e) {
    console.log(`FAIL ${engine}: the browser did not start: ${e.message}`);
  }
  if (browser) {
    console.log(`== ${engine} ${file}: ${await browser.version()}, started in ${Date.now() - started} ms`);
    const figures = {};
    try {
      counts = await runFlows(browser, figures);
    } finally {
      if (Object.keys(figures).length > 0) console.log(`figures ${engine} ${file}: ${JSON.stringify(figures)}`);
      if (AIMS.presses > 0) {
        console.log(`${engine}: presses aimed at marchers: ${AIMS.presses}, ${AIMS.missed} missed, ${AIMS.others} ` +
                    `killed another; ${AIMS.givenUp} aims given up before a press`);
      }
      if (browser.crashes) console.log(`${engine}: reruns after a web process crash: ${counts.reruns ?? 0}`);
      await browser.close();
    }
  }
} finally {
  closeServers();
  removeProfiles();
}
const {passed, failed, skipped} = counts;
console.log(`web: ${passed} passed, ${failed} failed${skipped > 0 ? `, ${skipped} skipped` : ''}`);
process.exit(failed === 0 ? 0 : 1);
