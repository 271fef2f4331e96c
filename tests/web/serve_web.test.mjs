// tools/serve_web.mjs answers every request, and no request ends it.
//   node --test tests/web/serve_web.test.mjs

import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {serveSite} from '../../tools/serve_web.mjs';

let site;
let server;
let port;

before(async () => {
  site = fs.mkdtempSync(path.join(os.tmpdir(), 'tulka-serve.'));
  fs.writeFileSync(path.join(site, 'index.html'), '<!doctype html><title>Tulka</title>');
  fs.writeFileSync(path.join(site, 'tulka.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
  fs.mkdirSync(path.join(site, 'folder'));
  // /gone/ names a file that is not there, as after a rebuild removed it.
  const route = (pathname) => (pathname.startsWith('/gone/') ? {file: path.join(site, 'removed.js')} : undefined);
  server = await serveSite(site, {route});
  port = server.address().port;
});

after(() => {
  server.close();
  fs.rmSync(site, {recursive: true, force: true});
});

// The status of one request, its path sent as it stands.
function status(method, requestPath) {
  return new Promise((resolve, reject) => {
    const request = http.request({host: '127.0.0.1', port, method, path: requestPath}, (response) => {
      response.resume();
      response.on('end', () => resolve(response.statusCode));
    });
    request.on('error', reject);
    request.end();
  });
}

const BAD = [
  ['GET', '/%00', 400, 'a NUL in the name'],
  ['GET', '/index.html%00.png', 400, 'a NUL before another extension'],
  ['GET', '/%E0%A4%A', 400, 'a broken escape'],
  ['GET', '/%ff', 400, 'an escape that is no UTF-8'],
  ['GET', '/../../etc/passwd', 404, 'a climb out of the site, as sent'],
  ['GET', '/..%2f..%2fetc%2fpasswd', 404, 'an escaped climb, which stays within the site'],
  ['GET', '/gone/removed.js', 404, 'a file removed since it was routed'],
  ['GET', '/missing.js', 404, 'a file that never was'],
  ['GET', '/folder', 404, 'a folder without its slash'],
  ['POST', '/', 405, 'a method a static site does not take'],
  ['DELETE', '/index.html', 405, 'another such method'],
];

for (const [method, requestPath, expected, what] of BAD) {
  test(`${what}: ${method} ${requestPath} is ${expected}`, async () => {
    assert.equal(await status(method, requestPath), expected);
  });
}

test('after every bad request the site is still served', async () => {
  for (const [method, requestPath] of BAD) await status(method, requestPath);
  assert.equal(await status('GET', '/'), 200);
  assert.equal(await status('HEAD', '/tulka.wasm'), 200);
  assert.equal(await status('GET', '/folder/'), 404);
});
