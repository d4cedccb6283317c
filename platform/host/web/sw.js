// The site's service worker. It keeps one cache per build: on install it fetches every file
// of the build (the names that carry a content hash come from the browser's HTTP cache when
// the page has just loaded them), on activation it drops the caches of older builds, and
// it serves the game offline from its cache. Pages and the files without a hash in their
// names go to the network first, so a new build is seen at the next visit, and come from
// the cache only when the network fails. The saves live in IndexedDB, which no cache
// change touches.
//
// Every answer it gives carries the cross-origin isolation headers the game's threads
// need, so the site plays from a static host that sends none (the page reloads once when
// this worker first takes it over).
//
// The site assembly (tools/web/pack_site.mjs) fills in the build and its files.
'use strict';
const BUILD = '@BUILD@';
const FILES = @FILES@;
// Files the page fetches only when the game asks (ICU's Japanese dictionary): kept once
// fetched, and carried over from an older build's cache where one has the same name.
const ON_DEMAND = @ON_DEMAND@;
const CACHE = 'sugarfall-' + BUILD;
const HASHED = /\.[0-9a-f]{12}\.[a-z0-9]+$/;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll(FILES);
    for (const key of await caches.keys()) {
      if (!key.startsWith('sugarfall-') || key === CACHE) continue;
      const old = await caches.open(key);
      for (const url of ON_DEMAND) {
        const hit = await old.match(url);
        if (hit && !(await cache.match(url))) await cache.put(url, hit);
      }
    }
    // A new build takes over at once; the page running the old one has all it needs.
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) {
      if (key.startsWith('sugarfall-') && key !== CACHE) await caches.delete(key);
    }
    await self.clients.claim();
  })());
});

// The answer as the page needs it: isolated, and without the transfer's encoding and
// length (the body here is already decoded).
function isolated(response) {
  if (!response || response.type === 'opaque' || response.status === 0) return response;
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  headers.delete('Content-Encoding');
  headers.delete('Content-Length');
  return new Response(response.body, {
    status: response.status, statusText: response.statusText, headers,
  });
}

async function answer(request) {
  const url = new URL(request.url);
  const cache = await caches.open(CACHE);
  if (HASHED.test(url.pathname)) {
    const hit = await cache.match(request);
    if (hit) return isolated(hit);
    const response = await fetch(request);
    if (response.ok) await cache.put(request, response.clone());
    return isolated(response);
  }
  try {
    const response = await fetch(request);
    return isolated(response);
  } catch (offline) {
    // The page's own options are in its query; the cached page is the same for all.
    const hit = await cache.match(request, { ignoreSearch: true }) ||
      (request.mode === 'navigate' ? await cache.match('./') || await cache.match('index.html')
        : undefined);
    if (hit) return isolated(hit);
    throw offline;
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(answer(request));
});
