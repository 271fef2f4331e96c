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
  // /gone/ names a file that is not there, as after a rebuild removed it;
  // /failing/, /moved/, /cut/ and /half/ are answered as a host that fails,
  // moves or drops them, or drops them half sent.
  const route = (pathname) => (pathname.startsWith('/gone/') ? {file: path.join(site, 'removed.js')}
    : pathname.startsWith('/failing/') ? {status: 503} : pathname.startsWith('/moved/') ? {redirect: '/'}
      : pathname.startsWith('/cut/') ? {drop: true}
        : pathname.startsWith('/half/') ? {file: path.join(site, 'index.html'), cut: 0.5} : undefined);
  server = await serveSite(site, {route});
  port = server.address().port;
});

after(() => {
  server.close();
  fs.rmSync(site, {recursive: true, force: true});
});

// The status of one request, its path sent as it stands, once its body has
// come whole.
function status(method, requestPath) {
  return new Promise((resolve, reject) => {
    const request = http.request({host: '127.0.0.1', port, method, path: requestPath}, (response) => {
      response.resume();
      response.on('end', () => resolve(response.statusCode));
      response.on('aborted', () => reject(new Error('cut short')));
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

// What a route asks of a request: an error, a move, a connection cut.
test('a route answers as a host that fails, moves or drops a file', async () => {
  assert.equal(await status('GET', '/failing/tulka.wasm'), 503);
  assert.equal(await status('GET', '/moved/index.html'), 301);
  await assert.rejects(status('GET', '/cut/tulka.wasm'), {code: 'ECONNRESET'});
  await assert.rejects(status('GET', '/half/'), /cut short/);
});

test('after every bad request the site is still served', async () => {
  for (const [method, requestPath] of BAD) await status(method, requestPath);
  await status('GET', '/failing/tulka.wasm');
  await status('GET', '/cut/tulka.wasm').catch(() => {});
  assert.equal(await status('GET', '/'), 200);
  assert.equal(await status('HEAD', '/tulka.wasm'), 200);
  assert.equal(await status('GET', '/folder/'), 404);
});
