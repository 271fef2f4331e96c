// Writes the values a web build computes into the staged site, as scripts of
// their own that the hand-written files load (tools/web.sh runs it as it
// stages the site; the browser tests run it on copies of the site they
// change):
//
//   node tools/web_values.mjs page SITE_DIR WIDTH HEIGHT
//     page-values.js, which index.html loads in its head: the game's window
//     (WIDTH x HEIGHT, as the native tool window_size prints it), the
//     bytes of the files the first frame waits for, whose share come the
//     page shows while they load, and the build's name, which the page
//     tells the service worker.
//   node tools/web_values.mjs worker SITE_DIR
//     sw-files.js, which sw.js imports: each file the service worker keeps
//     for playing offline (every file of the site but the worker's own and
//     the text for people) with its SHA-256 as the fetch's integrity, and
//     the build's name. Browsers look for a new worker in its bytes and its
//     imports' bytes, so a new build is a new worker.
// The build's name is a hash of the kept files' names and digests, all but
// page-values.js's own, which holds it; the rest decide what that holds.
//   node tools/web_values.mjs check SITE_DIR
//     says which files of the site differ from what the two scripts hold,
//     and fails if any does.

import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import process from 'node:process';
import {fileURLToPath} from 'node:url';
import vm from 'node:vm';

export const PAGE_VALUES = 'page-values.js';
export const WORKER_FILES = 'sw-files.js';
const WORKER = 'sw.js';
// The files the first frame waits for.
const FIRST_FRAME_FILES = ['tulka.js', 'tulka.wasm', 'Tulka.dat'];
const BUILD_HASH_CHARS = 16;

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes);
const read = (site, file) => fs.readFileSync(path.join(site, file));

// The files the worker keeps, in a fixed order.
export function keptFiles(site) {
  return fs.readdirSync(site, {withFileTypes: true})
    .filter((entry) => entry.isFile() && ![WORKER, WORKER_FILES].includes(entry.name) && !entry.name.endsWith('.txt'))
    .map((entry) => entry.name).sort();
}

function digestsOf(site, files) {
  return Object.fromEntries(files.map((file) => [file, `sha256-${sha256(read(site, file)).digest('base64')}`]));
}

function buildOf(site) {
  const digests = digestsOf(site, keptFiles(site).filter((file) => file !== PAGE_VALUES));
  return sha256(Object.entries(digests).map(([file, digest]) => `${digest} ${file}\n`).join(''))
    .digest('hex').slice(0, BUILD_HASH_CHARS);
}

export function pageValues(site, width, height) {
  return {window: {width, height},
          bytes: Object.fromEntries(FIRST_FRAME_FILES.map((file) => [file, fs.statSync(path.join(site, file)).size])),
          build: buildOf(site)};
}

export function workerFiles(site) {
  return {build: buildOf(site), digests: digestsOf(site, keptFiles(site))};
}

const script = (what, name, value) => `// ${what}, written by tools/web_values.mjs as the site was staged.\n` +
  `self.${name} = ${JSON.stringify(value, null, 1)};\n`;
const PAGE_NAME = 'TULKA_PAGE_VALUES';
const WORKER_NAME = 'TULKA_KEPT_FILES';

// What a script of ours sets, read as a browser would run it.
export function readScript(site, file, name) {
  const self = {};
  vm.runInNewContext(read(site, file).toString(), {self});
  return self[name];
}

// Each difference between the site's files and its scripts, in words.
export function differences(site) {
  const wrong = [];
  const values = readScript(site, PAGE_VALUES, PAGE_NAME);
  const now = pageValues(site, values.window.width, values.window.height);
  for (const [file, bytes] of Object.entries(now.bytes)) {
    if (values.bytes[file] !== bytes) wrong.push(`${file}: ${bytes} bytes, ${PAGE_VALUES} says ${values.bytes[file]}`);
  }
  const kept = readScript(site, WORKER_FILES, WORKER_NAME);
  const files = workerFiles(site);
  for (const file of new Set([...Object.keys(kept.digests), ...Object.keys(files.digests)])) {
    if (kept.digests[file] !== files.digests[file]) {
      wrong.push(`${file}: ${files.digests[file] ?? 'not in the site'}, ${WORKER_FILES} says ${
        kept.digests[file] ?? 'nothing'}`);
    }
  }
  if (wrong.length === 0) {
    for (const [file, build] of [[PAGE_VALUES, values.build], [WORKER_FILES, kept.build]]) {
      if (build !== files.build) wrong.push(`the build is ${files.build}, ${file} says ${build}`);
    }
  }
  return wrong;
}

export function writePageValues(site, width, height) {
  fs.writeFileSync(path.join(site, PAGE_VALUES),
                   script('The values of this build for the page', PAGE_NAME, pageValues(site, width, height)));
}

export function writeWorkerFiles(site) {
  fs.writeFileSync(path.join(site, WORKER_FILES),
                   script('The files the service worker keeps, and the build they make', WORKER_NAME,
                          workerFiles(site)));
}

function main([mode, site, ...rest]) {
  const usage = 'usage: node tools/web_values.mjs page SITE_DIR WIDTH HEIGHT | worker SITE_DIR | check SITE_DIR';
  if (!site || !fs.existsSync(site)) throw new Error(usage);
  if (mode === 'page') {
    const [width, height] = rest.map(Number);
    if (!(Number.isInteger(width) && width > 0 && Number.isInteger(height) && height > 0)) throw new Error(usage);
    writePageValues(site, width, height);
  } else if (mode === 'worker') {
    writeWorkerFiles(site);
  } else if (mode === 'check') {
    const wrong = differences(site);
    if (wrong.length > 0) throw new Error(`${site} differs from its staged values:\n  ${wrong.join('\n  ')}`);
  } else {
    throw new Error(usage);
  }
}

if (process.argv[1] && fs.realpathSync(process.argv[1]) === fileURLToPath(import.meta.url)) {
  try {
    main(process.argv.slice(2));
  } catch (error) {
    console.error(`web_values.mjs: ${error.message}`);
    process.exit(1);
  }
}
