// The site's service worker: keeps the game's files once it has been
// opened, so that it plays offline, and answers from them first. Each build
// keeps its files in a cache of its own, named by a hash of their contents:
// a new build's worker fills its cache whole, takes over only once no page
// of the old one is open, and then deletes the old cache, so that a page
// never gets files of two builds.
'use strict';
// The build's files and their digests, and the build's name: written as the
// site is staged (tools/web_values.mjs). A browser finds a new worker by the
// bytes of this script and those it imports.
importScripts('sw-files.js');
const {build: BUILD, digests: DIGESTS} = self.TULKA_KEPT_FILES;
const FILES = Object.keys(DIGESTS);

// Caches belong to the origin; ours carry the folder the site is served
// from, so that two copies of the game on one host keep their own.
const OURS = `tulka ${self.registration.scope} `;
const CACHE = OURS + BUILD;

self.addEventListener('install', (event) => {
  // Past the browser's HTTP cache, which may hold another build's files.
  const requests = FILES.map((file) => new Request(file, {cache: 'no-cache'}));
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(requests)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
    names.filter((name) => name.startsWith(OURS) && name !== CACHE).map((name) => caches.delete(name)))));
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || !url.href.startsWith(self.registration.scope)) return;
  url.search = '';
  url.hash = '';
  // The folder itself is its index.html.
  if (url.href === self.registration.scope) url.href += 'index.html';
  // One answer a file: whatever headers the host varies on.
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(url.href, {ignoreVary: true}))
    .then((kept) => kept ?? fetch(event.request)));
});
