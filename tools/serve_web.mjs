// Serves the web build's site on 127.0.0.1, as a host would: each file with
// its type, compressed with gzip for a browser that takes it. Nothing but
// the site's own files is served.
//
//   node tools/serve_web.mjs [SITE_DIR]   (default: build-web/site)
//
// prints the address to open and serves until stopped (Ctrl+C). PORT in the
// environment names a port; by default the system picks a free one. The
// browser tests (tests/web/driver/server.mjs) serve through serveSite too.

import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import process from 'node:process';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.dat': 'application/octet-stream',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};
const COMPRESSED = new Set(['.html', '.js', '.mjs', '.wasm', '.dat', '.txt', '.webmanifest']);

// Starts a server of the folder `root` and resolves to it once it listens.
// `route(pathname, asked)` (`asked`: the path as the request gave it, a
// folder without its index.html) may answer a request itself: with {body,
// type} to send, with {file} to send another file, with null for 404; as a
// host that fails or moves it, with {status} (an error's), {redirect} (the
// place it moved to, for a 301) or {drop: true} (the connection cut, as a
// network error); undefined leaves the request to the folder. What it
// sends may also carry {headers} of its own, and {cut}: the share of the
// body sent before the connection is cut.
export function serveSite(root, {port = 0, route = () => undefined} = {}) {
  const gzipped = new Map();  // file -> {mtimeMs, body}
  // `mtimeMs`: when the file was last changed, for the gzipped copy kept.
  const send = (request, response, body, type, file, mtimeMs = 0, {headers: own = {}, cut} = {}) => {
    const headers = {'Content-Type': type, 'Cache-Control': 'no-cache', 'X-Content-Type-Options': 'nosniff', ...own};
    const wantsGzip = /\bgzip\b/.test(request.headers['accept-encoding'] ?? '');
    if (wantsGzip && COMPRESSED.has(path.extname(file ?? '.html'))) {
      const cached = file && gzipped.get(file);
      if (cached && cached.mtimeMs === mtimeMs) {
        body = cached.body;
      } else {
        body = zlib.gzipSync(body, {level: 9});
        if (file) gzipped.set(file, {mtimeMs, body});
      }
      headers['Content-Encoding'] = 'gzip';
      headers.Vary = 'Accept-Encoding';
    }
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers);
    if (cut !== undefined && request.method !== 'HEAD') {
      response.write(body.subarray(0, Math.floor(body.length * cut)), () => request.socket.destroy());
      return;
    }
    response.end(request.method === 'HEAD' ? undefined : body);
  };
  const refuse = (response, status) => {
    response.writeHead(status, {'Content-Type': 'text/plain; charset=utf-8'});
    response.end(`${status}\n`);
  };

  // Every request gets an answer, and none ends the server: a name the file
  // system cannot take is a bad request, and a file that vanishes while it
  // is read (a rebuild) is not found.
  const answer = async (request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      refuse(response, 405);
      return;
    }
    let pathname;
    try {
      pathname = decodeURIComponent(new URL(request.url, 'http://host').pathname);
    } catch {
      refuse(response, 400);
      return;
    }
    if (pathname.includes('\0')) {
      refuse(response, 400);
      return;
    }
    const asked = pathname;
    if (pathname.endsWith('/')) pathname += 'index.html';
    const routed = route(pathname, asked);
    if (routed === null) {
      refuse(response, 404);
      return;
    }
    if (routed?.status !== undefined) {
      refuse(response, routed.status);
      return;
    }
    if (routed?.redirect !== undefined) {
      response.writeHead(301, {'Location': routed.redirect, 'Content-Length': 0});
      response.end();
      return;
    }
    if (routed?.drop) {
      request.socket.destroy();
      return;
    }
    if (routed?.body !== undefined) {
      send(request, response, Buffer.from(routed.body), routed.type, undefined, 0, routed);
      return;
    }
    const file = routed?.file ?? path.join(root, path.normalize(pathname));
    if (!routed?.file && !file.startsWith(root + path.sep)) {
      refuse(response, 403);
      return;
    }
    let body;
    let stat;
    try {
      stat = await fs.promises.stat(file);
      body = await fs.promises.readFile(file);
    } catch {
      refuse(response, 404);
      return;
    }
    send(request, response, body, TYPES[path.extname(file)] ?? 'application/octet-stream', file, stat.mtimeMs,
         routed ?? {});
  };
  const server = http.createServer((request, response) => {
    answer(request, response).catch((error) => {
      console.error(`serve_web.mjs: ${request.url}: ${error.message}`);
      if (!response.headersSent) refuse(response, 500);
      else response.destroy();
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (process.argv[1] && fs.realpathSync(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
  const site = path.resolve(process.argv[2] ?? path.join(top, 'build-web', 'site'));
  if (!fs.existsSync(path.join(site, 'index.html'))) {
    console.error(`serve_web.mjs: ${site} holds no site; build it with: bash tools/web.sh`);
    process.exit(1);
  }
  const server = await serveSite(site, {port: Number(process.env.PORT ?? 0)});
  console.log(`Tulka is served from ${site}`);
  console.log(`Open http://127.0.0.1:${server.address().port}/ in a browser; Ctrl+C stops the server.`);
}
