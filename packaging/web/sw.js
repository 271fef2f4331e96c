// The site's service worker: keeps the game's files once it has been
// opened, so that it plays offline, and answers from them first.
//
// Each build keeps its files in a cache of its own, named by a hash of
// their contents, and every file is checked against its own digest as it is
// kept: a host caught half way through a deploy (this worker new, a file
// still the old one) fails the install, and the build kept before stays
// whole until the host is. Once its files are whole a new build's worker
// takes over at once, so that the next page opened gets it; a page already
// open keeps getting the files of the build it was loaded from (the worker
// notes which build each page is), is told that a new version is ready,
// and an old build's cache goes once no page uses it.
'use strict';
// The build's files and their digests, and the build's name: written as the
// site is staged (tools/web_values.mjs). A browser finds a new worker by the
// bytes of this script and those it imports.
importScripts('sw-files.js');
const {build: BUILD, digests: DIGESTS} = self.TULKA_KEPT_FILES;

// Caches belong to the origin; ours carry the folder the site is served
// from, so that two copies of the game on one host keep their own.
const SCOPE = self.registration.scope;
const OURS = `tulka ${SCOPE} `;
const CACHE = OURS + BUILD;
// Which build each page was loaded from: an answer a page, its body the
// build's name.
const PAGES = `${OURS}pages`;
const pageKey = (id) => `${SCOPE}?page=${encodeURIComponent(id)}`;
const pageOf = (key) => new URL(key.url).searchParams.get('page');

// A response as the plain answer it led to: one that came through a
// redirect cannot answer a navigation.
function plain(response) {
  if (!response.redirected) return response;
  return new Response(response.body, {status: response.status, statusText: response.statusText,
                                      headers: response.headers});
}

// Whether a cache holds every file of this build.
async function whole(name) {
  if (!await caches.has(name)) return false;
  const cache = await caches.open(name);
  const kept = await Promise.all(Object.keys(DIGESTS).map((file) => cache.match(file, {ignoreVary: true})));
  return kept.every(Boolean);
}

// Fetches each file past the browser's HTTP cache, which may hold another
// build's, and keeps it only if it is whole and its bytes are this build's.
// A cache of this build that is whole already (a worker whose own code
// alone has changed) stays as it is; one an install left half filled is
// begun anew (WebKitGTK lost what an install put into such a cache).
async function keepFiles() {
  if (await whole(CACHE)) return;
  await caches.delete(CACHE);
  const cache = await caches.open(CACHE);
  await Promise.all(Object.entries(DIGESTS).map(async ([file, integrity]) => {
    const response = await fetch(new Request(file, {integrity, cache: 'no-cache'}));
    if (!response.ok) throw new Error(`${file}: HTTP ${response.status}`);
    await cache.put(file, plain(response));
  }));
  // Still all there: the worker before may have swept the cache meanwhile.
  if (!await whole(CACHE)) throw new Error('files kept were lost meanwhile');
}

self.addEventListener('install', (event) => {
  event.waitUntil(keepFiles().then(() => self.skipWaiting()));
});

// The build a page was loaded from. A page this worker never saw load (it
// came before any worker of the site, or a browser that does not say which
// page a navigation makes) is taken for this build's from now on.
async function buildOf(id) {
  if (!id) return BUILD;
  const pages = await caches.open(PAGES);
  const record = await pages.match(pageKey(id));
  if (record) return record.text();
  await pages.put(pageKey(id), new Response(BUILD));
  return BUILD;
}

// Forgets the pages that are gone, and deletes the caches of the builds
// that only they used. `everything`: also every other cache of ours that no
// open page uses (an old build's, what a failed install left), which only
// the newest worker may do: one being installed is filling its own.
async function sweep(everything) {
  if (self.serviceWorker?.state === 'redundant' || self.registration.installing || self.registration.waiting) return;
  const open = new Set((await self.clients.matchAll({includeUncontrolled: true, type: 'all'})).map((c) => c.id));
  const pages = await caches.open(PAGES);
  const used = new Set([CACHE, PAGES]);
  const left = new Set();
  for (const key of await pages.keys()) {
    const build = OURS + await (await pages.match(key)).text();
    if (open.has(pageOf(key))) {
      used.add(build);
    } else {
      left.add(build);
      await pages.delete(key);
    }
  }
  const ours = (await caches.keys()).filter((name) => name.startsWith(OURS));
  await Promise.all(ours.filter((name) => !used.has(name) && (everything || left.has(name)))
    .map((name) => caches.delete(name)));
}

// Takes over the open pages of the site. Those loaded from another build
// keep their build's files, and are told that a new version is ready.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    await self.clients.claim();
    for (const client of await self.clients.matchAll({includeUncontrolled: true, type: 'window'})) {
      if (await buildOf(client.id) !== BUILD) client.postMessage({newVersion: true});
    }
    await sweep(true);
  })());
});

self.addEventListener('fetch', (event) => {
  const {request} = event;
  if (request.method !== 'GET' || !request.url.startsWith(SCOPE)) return;
  const url = new URL(request.url);
  url.search = '';
  url.hash = '';
  // The folder itself is its index.html.
  const file = url.href.slice(SCOPE.length) || 'index.html';
  const navigation = request.mode === 'navigate';
  // A new page is this build's, noted before it asks for any file; and a
  // page closed since may free a cache.
  const noted = navigation && event.resultingClientId
    ? caches.open(PAGES).then((pages) => pages.put(pageKey(event.resultingClientId), new Response(BUILD)))
    : Promise.resolve();
  if (navigation) event.waitUntil(noted.then(() => sweep(false)));
  event.respondWith((async () => {
    const build = navigation ? await noted.then(() => BUILD) : await buildOf(event.clientId);
    // One answer a file: whatever headers the host varies on.
    const kept = await caches.match(file, {cacheName: OURS + build, ignoreVary: true});
    return kept ?? fetch(request);
  })());
});
