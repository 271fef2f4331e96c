// The staging tool's scripts (tools/web_values.mjs) on a small site of its
// own: what they hold matches the files, and a file changed after staging
// fails the check.

import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {test} from 'node:test';
import {fileURLToPath} from 'node:url';
import vm from 'node:vm';

const TOOL = fileURLToPath(new URL('../../tools/web_values.mjs', import.meta.url));
const SITE = {
  'index.html': '<!doctype html><title>T</title>\n',
  'page.js': '// the page\n',
  'tulka.js': 'var Tulka = () => 0;\n',
  'tulka.wasm': Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]),
  'Tulka.dat': Buffer.alloc(3000, 7),
  'icon.png': Buffer.from([0x89, 0x50, 0x4e, 0x47]),
  'sw.js': '// the worker\n',
  'README.txt': 'for hosts\n',
  'LICENSE.txt': 'MIT\n',
};
// What the worker keeps: not itself, its list, or the text for people.
const KEPT = ['Tulka.dat', 'icon.png', 'index.html', 'page-values.js', 'page.js', 'tulka.js', 'tulka.wasm'];

function stage(width = 496, height = 540) {
  const site = fs.mkdtempSync(path.join(os.tmpdir(), 'tulka-values.'));
  for (const [file, bytes] of Object.entries(SITE)) fs.writeFileSync(path.join(site, file), bytes);
  tool('page', site, String(width), String(height));
  tool('worker', site);
  return site;
}
const tool = (...args) => execFileSync('node', [TOOL, ...args], {encoding: 'utf8', stdio: 'pipe'});
function failure(...args) {
  try {
    tool(...args);
  } catch (error) {
    return error.stderr;
  }
  assert.fail(`web_values.mjs ${args.join(' ')} did not fail`);
}
// What a script sets, run as the browser runs it (as plain data of this
// realm).
function set(site, file) {
  const self = {};
  vm.runInNewContext(fs.readFileSync(path.join(site, file), 'utf8'), {self});
  return JSON.parse(JSON.stringify(Object.values(self)[0]));
}

test('the scripts hold the window, the sizes, each kept file\'s digest, and one build\'s name', (t) => {
  const site = stage(496, 540);
  t.after(() => fs.rmSync(site, {recursive: true}));
  const page = set(site, 'page-values.js');
  const {build, digests} = set(site, 'sw-files.js');
  assert.deepEqual(page, {window: {width: 496, height: 540},
                          bytes: {'tulka.js': SITE['tulka.js'].length, 'tulka.wasm': 8, 'Tulka.dat': 3000}, build});
  assert.deepEqual(Object.keys(digests).sort(), KEPT);
  for (const file of KEPT) {
    const digest = crypto.createHash('sha256').update(fs.readFileSync(path.join(site, file))).digest('base64');
    assert.equal(digests[file], `sha256-${digest}`, file);
  }
  assert.match(build, /^[0-9a-f]{16}$/);
  tool('check', site);
});

test('a file changed after staging fails the check, by its name; staged again, the build is new', (t) => {
  const site = stage();
  t.after(() => fs.rmSync(site, {recursive: true}));
  const before = set(site, 'sw-files.js').build;
  const changes = [
    ['Tulka.dat', 'one byte changed', () => fs.writeFileSync(path.join(site, 'Tulka.dat'), Buffer.alloc(3000, 8))],
    ['page.js', 'a line more', () => fs.appendFileSync(path.join(site, 'page.js'), '// more\n')],
    ['icon.png', 'gone', () => fs.rmSync(path.join(site, 'icon.png'))],
    ['extra.js', 'a file more', () => fs.writeFileSync(path.join(site, 'extra.js'), '')],
    ['tulka.wasm', 'its size', () => fs.appendFileSync(path.join(site, 'tulka.wasm'), Buffer.from([0]))],
  ];
  for (const [file, what, change] of changes) {
    change();
    const said = failure('check', site);
    assert.match(said, new RegExp(`^  ${file.replace('.', '\\.')}: `, 'm'), `${file}, ${what}: ${said}`);
    tool('page', site, '496', '540');
    tool('worker', site);
    tool('check', site);
    assert.notEqual(set(site, 'sw-files.js').build, before, `${file}, ${what}`);
  }
});

test('the same files make the same build; a bad window size is refused', (t) => {
  const [one, two] = [stage(), stage()];
  t.after(() => [one, two].forEach((site) => fs.rmSync(site, {recursive: true})));
  assert.equal(fs.readFileSync(path.join(one, 'sw-files.js'), 'utf8'), fs.readFileSync(path.join(two, 'sw-files.js'), 'utf8'));
  for (const size of [['0', '540'], ['496'], ['496', 'tall'], ['-1', '540']]) {
    assert.match(failure('page', one, ...size), /usage/, size.join(' '));
  }
});
