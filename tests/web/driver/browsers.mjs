// The engines: Debian's Chromium (through the DevTools protocol) and Firefox
// (through WebDriver BiDi) by puppeteer-core, and WebKitGTK (through
// classic WebDriver) by webdriver.mjs, which gives it the part of
// puppeteer's surface the tests use.

import fs from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';

import {launch as launchWebKit} from '../webdriver.mjs';

// Through require, which looks in NODE_PATH (tests/web/run.sh installs it there).
const puppeteer = createRequire(import.meta.url)('puppeteer-core');

export const ENGINES = ['chromium', 'firefox', 'webkit'];

// What some engines cannot be made to do, for a case's `cannot`.
export const CHROMIUM_ONLY = Object.fromEntries([
  ['emulation', 'device emulation (a phone\'s screen, its pixel ratio, touch) is Chromium\'s'],
  ['throttling', 'slowing the CPU is Chromium\'s'],
].map(([name, why]) => [name, {firefox: why, webkit: why}]));
export const NO_TOUCH = {webkit: 'its WebDriver\'s touch actions reach the page as mouse events (one pointer, no ' +
  'touch), so a touch case would test the mouse'};

// A phone in portrait, as Chromium emulates it: its screen, its pixel
// ratio and a touch screen; and a mid-range phone's CPU, Chromium slowed
// this many times.
export const PHONE = {width: 393, height: 852, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
export const CPU_SLOWDOWN = 4;

const profiles = [];
function freshProfile() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tulka-browser.'));
  profiles.push(dir);
  return dir;
}

const LAUNCH = {
  // The flags keep Chromium off the network, which this machine closes;
  // root needs --no-sandbox.
  chromium: () => puppeteer.launch({
    executablePath: '/usr/bin/chromium', headless: true, userDataDir: freshProfile(),
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  }),
  // puppeteer's own preferences keep Firefox off the network.
  firefox: () => puppeteer.launch({browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true,
                                   userDataDir: freshProfile()}),
  // On an Xvfb of its own; each context is a MiniBrowser with an ephemeral profile.
  webkit: () => launchWebKit(),
};

export function launch(engine) {
  if (!LAUNCH[engine]) throw new Error(`no engine ${engine}: ${ENGINES.join(', ')}`);
  return LAUNCH[engine]();
}

// The profiles the browsers used, once they are closed.
export function removeProfiles() {
  for (const dir of profiles.splice(0)) fs.rmSync(dir, {recursive: true, force: true});
}
