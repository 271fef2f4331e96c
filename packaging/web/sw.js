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
// notes which build each page is, as it loads or as the page tells it), is
// told that a new version is ready, and an old build's cache goes once no
// page uses it.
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
const note = async (id, build) => (await caches.open(PAGES)).put(pageKey(id), new Response(build));

// A response as the plain answer it led to: one that came through a
// redirect cannot answer a navigation.
function plain(response) {
  if (!response.redirected) return response;
  return new Response(response.body, {status: response.status, statusText: response.statusText,
                                      headers: response.headers});
}

// Whether a cache holds every file of this build, each with its digest.
async function whole(name) {
  if (!await caches.has(name)) return false;
  const cache = await caches.open(name);
  const base64 = (buffer) => btoa(String.fromCharCode(...new Uint8Array(buffer)));
  const kept = await Promise.all(Object.entries(DIGESTS).map(async ([file, integrity]) => {
    const response = await cache.match(file, {ignoreVary: true});
    return response && `sha256-${base64(await crypto.subtle.digest('SHA-256', await response.arrayBuffer()))}` ===
      integrity;
  }));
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

// The build a page was loaded from, or null for one that came before any
// worker of the site and has not said yet.
async function buildOf(id) {
  const record = id ? await caches.match(pageKey(id), {cacheName: PAGES}) : undefined;
  return record ? record.text() : null;
}

// A page says which build it was loaded from (page.js, TULKA_PAGE_VALUES):
// as it starts, and when a worker takes it over.
self.addEventListener('message', (event) => {
  const build = event.data?.pageBuild;
  if (typeof build !== 'string' || !event.source?.id) return;
  event.waitUntil(note(event.source.id, build).then(() => {
    if (build !== BUILD) event.source.postMessage({newVersion: true});
  }));
});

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
      const build = await buildOf(client.id);
      if (build !== null && build !== BUILD) client.postMessage({newVersion: true});
    }
    await sweep(true);
  })());
});

// A build's copy of a file: one answer a file, whatever headers the host
// varies on.
const kept = (file, build) => caches.match(file, {cacheName: OURS + build, ignoreVary: true});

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
  const noted = navigation && event.resultingClientId ? note(event.resultingClientId, BUILD) : Promise.resolve();
  if (navigation) event.waitUntil(noted.then(() => sweep(false)));
  event.respondWith((async () => {
    const build = navigation ? await noted.then(() => BUILD) : await buildOf(event.clientId);
    // A page of no known build came from the host: it goes on so, and
    // takes this build's files only where the host cannot be reached.
    if (build === null) return fetch(request).catch(async (error) => (await kept(file, BUILD)) ?? Promise.reject(error));
    return (await kept(file, build)) ?? fetch(request);
  })());
});
