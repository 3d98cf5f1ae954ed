// Keeps a copy of the game for offline play: the core files when installed, the rest (speech, the
// larger font) on first use, and answers from the copy first. Each build writes its own name into
// this file, so a new build installs afresh and drops the old copy. Downloads from other sites (a
// quiz's web bank) are left alone: offline they fail as on a desktop.
const CACHE = 'ziyou-@BUILD@';
const CORE = ['./', 'index.html', 'index.js', 'index.wasm', 'index.data', 'manifest.webmanifest', 'icon.svg'];

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(CACHE).then((c) => c.addAll(CORE)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('ziyou-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (e) => {
  const url = new URL(e.request.url);
  if (e.request.method !== 'GET' || url.origin !== self.location.origin) return;
  e.respondWith(caches.open(CACHE).then((c) =>
    c.match(e.request, { ignoreSearch: true }).then((hit) => hit || fetch(e.request).then((r) => {
      if (r.ok) c.put(e.request, r.clone());
      return r;
    }))));
});
