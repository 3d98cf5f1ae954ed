// Keeps a copy of the game for offline play: the core files when installed, the rest (speech, the
// larger font) on first use, and answers from the copy first. Each build writes its own name into
// this file, so a new build installs afresh and drops the old copy. Downloads from other sites (a
// quiz's web bank) are left alone: offline they fail as on a desktop.
const CACHE = 'ziyou-@BUILD@';
// The core files are named by their content (finish.py): the browser keeps them for good, so that
// copying them here on install comes from its cache, not from the network a second time.
const CORE = ['index.html', '@CORE@', 'manifest.webmanifest', 'icon.svg'];  // with the licence and source pages
const PAGE = new Set(['/', '/index.html']);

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
  // The page itself is asked for anew each time (a new build names new core files), and offline it
  // comes from the copy.
  const path = url.pathname.substring(new URL(self.registration.scope).pathname.length - 1);
  if (e.request.mode === 'navigate' || PAGE.has(path)) {
    e.respondWith(fetch(e.request).then((r) => {
      if (r.ok) {
        const copy = r.clone();
        caches.open(CACHE).then((c) => c.put(e.request, copy));
      }
      return r;
    }).catch(() => caches.open(CACHE).then((c) => c.match(e.request, { ignoreSearch: true }))
      .then((hit) => hit || caches.match('index.html'))));
    return;
  }
  e.respondWith(caches.open(CACHE).then((c) =>
    c.match(e.request, { ignoreSearch: true }).then((hit) => hit || fetch(e.request).then((r) => {
      if (r.ok) c.put(e.request, r.clone());
      return r;
    }))));
});
