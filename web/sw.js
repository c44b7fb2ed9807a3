// The page's service worker: it keeps this version's files (the page, the program, the asset pack, the
// icons) when it is installed, and serves them from that store, so the game starts offline once it has
// loaded once. Every file but the page carries a hash of its content in its name, so a new version is new
// names: the browser installs the new worker at the next start online (this file's bytes change with every
// version), it takes over at once and drops the old files, and the start after it runs the new version.
// The Loading screen's connectivity probe always asks the network.
'use strict';

const VERSION = '@VERSION@';
const STORE = 'panipuri-' + VERSION;
const FILES = [
  './',
@FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(STORE).then((store) => store.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) =>
    Promise.all(names.filter((name) => name.startsWith('panipuri-') && name !== STORE)
                     .map((name) => caches.delete(name)))));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  if (url.pathname.endsWith('/probe.txt')) return;
  // The page under any address of its own (?lang=fr, ?keep-aspect...) is the one page.
  const key = request.mode === 'navigate' ? './' : request;
  event.respondWith(caches.open(STORE)
    .then((store) => store.match(key, { ignoreSearch: request.mode === 'navigate' }))
    .then((kept) => kept || fetch(request)));
});
