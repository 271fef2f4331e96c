// WebKit for the browser tests: a small client of the W3C WebDriver
// (classic) protocol over plain HTTP, driving Debian's WebKitGTK through
// WebKitWebDriver, and on it the part of puppeteer's Browser and Page that
// tests/web/run.mjs uses.
//
// WebKitWebDriver holds one session at a time, so each browser context is a
// driver of its own with its session (one MiniBrowser), all on an Xvfb the
// browser starts for them. What classic WebDriver cannot give:
//  - the device pixel ratio is not a window's: a context is started with
//    GDK_SCALE (whole numbers only) before its first page loads;
//  - no events from the page: a script put into each frame at its first
//    evaluate wraps console and window.onerror into an array read back with
//    every evaluate, so what a page printed before that is lost; requests
//    are the resources the page's own performance timeline lists;
//  - a page is hidden only while its window is minimised: a window or a
//    tab in front of it leaves it shown (there is no window manager), so
//    bringToFront minimises the context's other windows;
//  - touch: WebKitGTK's driver takes pointerType "touch" actions but gives
//    the page a mouse's events (pointerType "mouse", one pointerId, no touch
//    events), so page.touchscreen throws Unsupported rather than test the
//    mouse under a touch case's name;
//  - a web process crash shows only in WebKit's log (the driver's stderr),
//    and the session is gone with it.

import {spawn} from 'node:child_process';
import fs from 'node:fs';
import process from 'node:process';

const DRIVER = '/usr/bin/WebKitWebDriver';
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
// Room for the largest window the tests ask for, at 2 device pixels a CSS pixel.
const SCREEN = '2560x2560x24';
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
// A driver that does not answer in this long has stopped, not slowed.
const DRIVER_READY_MS = 60000;
const CALL_MS = 60000;
// A window is resized, and the page's size read until it has heard of it,
// then again with the difference made up, a few times at most.
const RESIZE_TRIES = 4;
const RESIZE_POLL_MS = 20;
// A page that has not heard of its window's new size in this long has
// stopped, not slowed.
const RESIZE_HEARD_MS = 60000;
const TIMEOUTS = {script: 30000, pageLoad: 30000, implicit: 0};
// W3C key values for the key names the tests use ("KeyP" is p).
const KEYS = {Escape: '\uE00C', ArrowLeft: '\uE012'};
const BUTTONS = {left: 0, middle: 1, right: 2};
// What MiniBrowser prints when a page's web process dies under it.
const CRASH_LINE = /WebProcess CRASHED/g;
const crashLines = (text) => text.match(CRASH_LINE)?.length ?? 0;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export class WebDriverError extends Error {}
// What this engine cannot be made to do.
export class Unsupported extends Error {}

// The TCP port a process listens on, or null: its sockets (/proc/PID/fd)
// among the system's listening ones (/proc/net/tcp and tcp6: the local
// address "ADDRESS:PORT" in hex, the state 0A, the socket's inode).
function listeningPort(pid) {
  const sockets = new Set();
  try {
    for (const fd of fs.readdirSync(`/proc/${pid}/fd`)) {
      sockets.add(fs.readlinkSync(`/proc/${pid}/fd/${fd}`).match(/^socket:\[(\d+)\]$/)?.[1]);
    }
  } catch {
    return null;  // gone, or a descriptor closed meanwhile
  }
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    for (const line of fs.readFileSync(table, 'utf8').trim().split('\n').slice(1)) {
      const [, local, , state, , , , , , inode] = line.trim().split(/\s+/);
      if (state === '0A' && sockets.has(inode)) return parseInt(local.slice(local.lastIndexOf(':') + 1), 16);
    }
  }
  return null;
}

// One WebDriver call; resolves to its value, throws the driver's error.
async function call(base, method, route, body) {
  const response = await fetch(base + route, {
    method, signal: AbortSignal.timeout(CALL_MS),
    headers: body === undefined ? {} : {'content-type': 'application/json'},
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const {value} = await response.json();
  if (!response.ok) throw new WebDriverError(`${method} ${route}: ${value?.error}: ${value?.message}`);
  return value;
}

function keyValue(name) {
  if (KEYS[name]) return KEYS[name];
  if ([...name].length === 1) return name;
  const letter = name.match(/^Key([A-Z])$/);
  if (letter) return letter[1].toLowerCase();
  throw new WebDriverError(`no W3C key value for ${name}`);
}

const pointerMove = (x, y) => ({type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: 0,
                                origin: 'viewport'});
const mouse = (actions) => ({type: 'pointer', id: 'mouse', parameters: {pointerType: 'mouse'}, actions});
const keys = (actions) => ({type: 'key', id: 'keyboard', actions});

// Put into each frame before what it evaluates: console, errors and
// resources since the last read, as [kind, ...].
const RECORDER = `const seen = window.__testsSeen ??= (() => {
  const record = {events: [], resources: 0};
  for (const type of ['log', 'info', 'warn', 'error', 'debug']) {
    const original = console[type];
    console[type] = (...args) => {
      record.events.push(['console', type, args.join(' ')]);
      return original.apply(console, args);
    };
  }
  addEventListener('error', (e) => record.events.push(['pageerror', e.message]));
  addEventListener('unhandledrejection', (e) => record.events.push(['pageerror', String(e.reason)]));
  if (location.protocol !== 'about:') record.events.push(['request', location.href]);
  return record;
})();
const resources = performance.getEntriesByType('resource').slice(seen.resources);
seen.resources += resources.length;
const events = seen.events.splice(0).concat(resources.map((r) => ['request', r.name]));`;

export async function launch() {
  // -noreset: without it the server resets as its last client goes, and a
  // browser that connects meanwhile finds no display (a context closed as
  // the next one starts: "cannot open display", and its driver then waits
  // for it for ever).
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', SCREEN, '-nolisten', 'tcp', '-noreset'],
                     {stdio: ['ignore', 'ignore', 'ignore', 'pipe']});
  const display = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (data) => {
      text += data;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    xvfb.on('exit', (code) => reject(new WebDriverError(`Xvfb ended with ${code}`)));
  });
  return new Browser(xvfb, display);
}

export class Browser {
  constructor(xvfb, display) {
    this.xvfb = xvfb;
    this.display = display;
    this.contexts = new Set();
    this.versionText = null;
    this.crashCount = 0;
  }

  // How many times a web process of this browser's crashed so far.
  crashes() {
    return this.crashCount;
  }

  async version() {
    if (!this.versionText) {
      const context = await this.createBrowserContext();
      const {browserVersion} = (await context.session()).capabilities;
      await context.close();
      this.versionText = `WebKit/${browserVersion}`;
    }
    return this.versionText;
  }

  async createBrowserContext() {
    const context = new Context(this);
    this.contexts.add(context);
    return context;
  }

  // The drivers' pids: the browsers and their web processes are their children.
  pids() {
    return [...this.contexts].map((context) => context.driver?.pid).filter(Boolean);
  }

  async close() {
    await Promise.all([...this.contexts].map((context) => context.close()));
    this.xvfb.kill();
  }
}

class Context {
  constructor(browser) {
    this.browser = browser;
    this.scale = 1;
    this.started = null;
    this.driver = null;
    this.log = '';  // what the driver and its browser printed
    this.pages = [];
    this.current = {handle: null, frame: null};
  }

  // The session, started with the first page's first call.
  session() {
    this.started ??= this.start();
    return this.started;
  }

  async start() {
    // Port 0: the system gives the driver a free port as it listens, which
    // no other driver of this or another run can take meanwhile.
    this.driver = spawn(DRIVER, ['--port=0'], {
      stdio: ['ignore', 'pipe', 'pipe'],
      env: {...process.env, DISPLAY: this.browser.display, GDK_SCALE: String(this.scale)},
    });
    let ended = null;
    this.driver.on('exit', (code, signal) => { ended = signal ?? code; });
    for (const stream of [this.driver.stdout, this.driver.stderr]) {
      stream.on('data', (data) => {
        const before = crashLines(this.log);
        this.log += data;
        this.browser.crashCount += crashLines(this.log) - before;
      });
    }
    const end = Date.now() + DRIVER_READY_MS;
    const notReady = (why) => new WebDriverError(`WebKitWebDriver ${why}: ${this.log.trim() || 'it printed nothing'}`);
    let port = null;
    while (!(port = listeningPort(this.driver.pid))) {
      if (ended !== null) throw notReady(`ended (${ended}) before it listened`);
      if (Date.now() > end) throw notReady('did not listen');
      await sleep(50);
    }
    this.base = `http://127.0.0.1:${port}`;
    for (;;) {
      try {
        if ((await call(this.base, 'GET', '/status')).ready) break;
      } catch (e) {
        if (Date.now() > end) throw notReady(`did not answer (${e.message})`);
      }
      await sleep(50);
    }
    let started;
    try {
      started = await call(this.base, 'POST', '/session', {capabilities: {alwaysMatch: {
        'webkitgtk:browserOptions': {binary: MINIBROWSER, args: ['--automation']},
        timeouts: TIMEOUTS,
      }}});
    } catch (e) {
      throw notReady(`gave no session (${e.message})`);
    }
    this.route = `/session/${started.sessionId}`;
    this.current.handle = await call(this.base, 'GET', `${this.route}/window`);
    return started;
  }

  async call(method, route, body) {
    await this.session();
    return call(this.base, method, this.route + route, body);
  }

  async newPage() {
    const page = new Page(this);
    if (this.pages.length > 0) {
      page.handle = (await this.call('POST', '/window/new', {type: 'window'})).handle;
    }
    this.pages.push(page);
    return page;
  }

  async close() {
    this.browser.contexts.delete(this);
    if (!this.driver) return;
    try {
      await call(this.base, 'DELETE', this.route);
    } catch {
      // a driver whose browser is gone
    }
    this.driver.kill();
  }
}

class Page {
  constructor(context) {
    this.context = context;
    this.handle = null;  // the first page's window is the session's own
    this.restore = null;  // the window's rect while it is minimised
    this.listeners = {console: [], pageerror: [], request: []};
    this.main = new Frame(this, null, '');
    this.mouse = new Mouse(this);
    this.keyboard = new Keyboard(this);
    this.touchscreen = new Touchscreen();
  }

  // Makes the page's window and the frame the session's current ones.
  async use(frame = this.main) {
    const {context} = this;
    await context.session();
    this.handle ??= context.current.handle;
    if (context.current.handle !== this.handle) {
      await context.call('POST', '/window', {handle: this.handle});
      context.current = {handle: this.handle, frame: null};
    }
    if (context.current.frame !== frame.element) {
      await context.call('POST', '/frame', {id: null});
      if (frame.element) await context.call('POST', '/frame', {id: frame.element});
      context.current.frame = frame.element;
    }
  }

  on(event, listener) {
    this.listeners[event].push(listener);
  }

  emit(events) {
    for (const [kind, ...rest] of events) {
      const shaped = kind === 'console' ? {type: () => rest[0], text: () => rest[1]}
        : kind === 'pageerror' ? new Error(rest[0]) : {url: () => rest[0]};
      for (const listener of this.listeners[kind]) listener(shaped);
    }
  }

  // The window made as big as to give the page that viewport.
  async setViewport({width, height, deviceScaleFactor = 1}) {
    const {context} = this;
    if (deviceScaleFactor !== context.scale) {
      if (context.started || !Number.isInteger(deviceScaleFactor)) {
        throw new WebDriverError(`WebKit takes a whole device scale factor, and before its first page: ${
          deviceScaleFactor}`);
      }
      context.scale = deviceScaleFactor;
    }
    await this.use();
    const inner = () => this.main.evaluate(() => [innerWidth, innerHeight]);
    let rect = {width, height};
    for (let tries = 0; tries < RESIZE_TRIES; ++tries) {
      const before = await inner();
      if (before[0] === width && before[1] === height) return;
      const {width: oldWidth, height: oldHeight} = await context.call('GET', '/window/rect');
      await context.call('POST', '/window/rect', rect);
      // The page hears of its new size a while after the window has it:
      // its size changes, unless the window's did not.
      let now = before;
      const end = Date.now() + RESIZE_HEARD_MS;
      while ((oldWidth !== rect.width || oldHeight !== rect.height) && now[0] === before[0] && now[1] === before[1] &&
             Date.now() < end) {
        await sleep(RESIZE_POLL_MS);
        now = await inner();
      }
      rect = {width: rect.width + width - now[0], height: rect.height + height - now[1]};
    }
    if (JSON.stringify(await inner()) === JSON.stringify([width, height])) return;
    throw new WebDriverError(`the window does not give a viewport of ${width} x ${height}`);
  }

  async goto(url) {
    await this.use();
    await this.context.call('POST', '/url', {url});
  }

  mainFrame() {
    return this.main;
  }

  // Unlike puppeteer's, a promise: the page is asked for its iframes.
  async frames() {
    const inner = await this.main.evaluate(() => Array.from(document.querySelectorAll('iframe'), (f) => [f, f.src]));
    return [this.main, ...inner.map(([element, url]) => new Frame(this, element, url))];
  }

  async click(selector) {
    await this.use();
    const element = await this.context.call('POST', '/element', {using: 'css selector', value: selector});
    await this.context.call('POST', `/element/${element[ELEMENT]}/click`, {});
  }

  async screenshot({path}) {
    await this.use();
    fs.writeFileSync(path, Buffer.from(await this.context.call('GET', '/screenshot'), 'base64'));
  }

  async bringToFront() {
    for (const other of this.context.pages.filter((page) => page !== this && !page.restore && page.handle)) {
      await other.use();
      other.restore = await this.context.call('GET', '/window/rect');
      await this.context.call('POST', '/window/minimize', {});
    }
    await this.use();
    if (this.restore) {
      await this.context.call('POST', '/window/rect', this.restore);
      this.restore = null;
    }
  }

  // Input goes through the top frame, in the viewport's coordinates.
  async perform(...sources) {
    await this.use();
    await this.context.call('POST', '/actions', {actions: sources});
  }

  async close() {
    await this.use();
    await this.context.call('DELETE', '/window');
    this.context.pages = this.context.pages.filter((page) => page !== this);
    this.context.current = {handle: null, frame: null};
  }
}

class Frame {
  constructor(page, element, url) {
    this.page = page;
    this.element = element;
    this.address = url;
  }

  url() {
    return this.address;
  }

  async evaluate(fn, ...args) {
    await this.page.use(this);
    const script = `${RECORDER}\nreturn {value: (${fn}).apply(null, arguments), events};`;
    const {value, events} = await this.page.context.call('POST', '/execute/sync', {script, args});
    this.page.emit(events);
    return value;
  }

  async $(selector) {
    const found = await this.evaluate((s) => Boolean(document.querySelector(s)), selector);
    return found ? new ElementHandle(this, selector) : null;
  }
}

class ElementHandle {
  constructor(frame, selector) {
    this.frame = frame;
    this.selector = selector;
  }

  // In the top viewport's coordinates, as the pointer takes them.
  async boundingBox() {
    const box = await this.frame.evaluate((s) => {
      const r = document.querySelector(s).getBoundingClientRect();
      return {x: r.left, y: r.top, width: r.width, height: r.height};
    }, this.selector);
    if (this.frame.element) {
      const [x, y] = await this.frame.page.main.evaluate((frame) => {
        const r = frame.getBoundingClientRect();
        return [r.left + frame.clientLeft, r.top + frame.clientTop];
      }, this.frame.element);
      box.x += x;
      box.y += y;
    }
    return box;
  }

  async dispose() {}
}

class Mouse {
  constructor(page) {
    this.page = page;
  }

  move(x, y) {
    return this.page.perform(mouse([pointerMove(x, y)]));
  }

  down({button = 'left'} = {}) {
    return this.page.perform(mouse([{type: 'pointerDown', button: BUTTONS[button]}]));
  }

  up({button = 'left'} = {}) {
    return this.page.perform(mouse([{type: 'pointerUp', button: BUTTONS[button]}]));
  }

  click(x, y, {button = 'left'} = {}) {
    const press = {button: BUTTONS[button]};
    return this.page.perform(mouse([pointerMove(x, y), {type: 'pointerDown', ...press}, {type: 'pointerUp', ...press}]));
  }
}

class Keyboard {
  constructor(page) {
    this.page = page;
  }

  down(name) {
    return this.page.perform(keys([{type: 'keyDown', value: keyValue(name)}]));
  }

  up(name) {
    return this.page.perform(keys([{type: 'keyUp', value: keyValue(name)}]));
  }

  press(name) {
    const value = keyValue(name);
    return this.page.perform(keys([{type: 'keyDown', value}, {type: 'keyUp', value}]));
  }
}

const TOUCH_AS_MOUSE = 'WebKitGTK\'s WebDriver turns touch actions into mouse events';
class Touchscreen {
  constructor() {
    for (const name of ['tap', 'touchStart', 'touchMove', 'touchEnd']) {
      this[name] = () => Promise.reject(new Unsupported(TOUCH_AS_MOUSE));
    }
  }
}
