#!/usr/bin/python3
"""Serves the browser build on 127.0.0.1 (make serve-web): the right types for wasm and the
manifest, and the brotli copies that finish.py wrote to browsers that take them. Files named by
their content (index.<hash>.wasm) may be kept for good; everything else is asked for again each
time and answered 304 when unchanged (ETag).

Usage: serve.py BUILD [PORT]"""
import email.utils
import hashlib
import http.server
import os
import re
import sys

root = os.path.abspath(sys.argv[1])
port = int(sys.argv[2]) if len(sys.argv) > 2 else 8765


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript', '.webmanifest': 'application/manifest+json',
                      '.data': 'application/octet-stream', '.otf': 'font/otf', '.svg': 'image/svg+xml',
                      '': 'text/plain; charset=utf-8', '.patch': 'text/plain; charset=utf-8'}

    def __init__(self, *a, **kw):
        super().__init__(*a, directory=root, **kw)

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, 'index.html')
        if not os.path.isfile(path):
            return super().send_head()
        br = path + '.br'
        body = br if 'br' in self.headers.get('Accept-Encoding', '') and os.path.isfile(br) else path
        st = os.stat(body)
        tag = '"%s"' % hashlib.sha1(('%s %d %d' % (body, st.st_size, st.st_mtime_ns)).encode()).hexdigest()[:16]
        named = re.search(r'\.[0-9a-f]{10}\.[a-z]+$', path) is not None
        if self.headers.get('If-None-Match') == tag:
            self.record(304, 0)
            self.send_response(304)
            self.send_header('ETag', tag)
            self.cache_headers(named)
            self.end_headers()
            return None
        f = open(body, 'rb')
        self.record(200, st.st_size)
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        if body == br:
            self.send_header('Content-Encoding', 'br')
        self.send_header('Content-Length', str(st.st_size))
        self.send_header('ETag', tag)
        self.send_header('Last-Modified', email.utils.formatdate(st.st_mtime, usegmt=True))
        self.send_header('Vary', 'Accept-Encoding')
        self.cache_headers(named)
        self.end_headers()
        return f

    # ZIYOU_SERVE_LOG=FILE: a line per answer (status, bytes of the body, path), for test-web's count
    # of what a visit downloads.
    def record(self, status, size):
        log = os.environ.get('ZIYOU_SERVE_LOG')
        if log:
            with open(log, 'a') as fh:
                fh.write('%d %d %s\n' % (status, size, self.path.split('?')[0]))

    def cache_headers(self, named):
        self.send_header('Cache-Control', 'public, max-age=31536000, immutable' if named else 'no-cache')

    def log_message(self, fmt, *args):
        if os.environ.get('ZIYOU_SERVE_QUIET') != '1':
            super().log_message(fmt, *args)


print('serving %s on http://127.0.0.1:%d/' % (root, port), flush=True)
http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler).serve_forever()
