#!/usr/bin/python3
"""Serves the browser build on 127.0.0.1 (make serve-web): the right types for wasm and the
manifest, and the brotli copies that finish.py wrote to browsers that take them.

Usage: serve.py BUILD [PORT]"""
import http.server
import os
import sys

root = os.path.abspath(sys.argv[1])
port = int(sys.argv[2]) if len(sys.argv) > 2 else 8765


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript', '.webmanifest': 'application/manifest+json',
                      '.data': 'application/octet-stream', '.otf': 'font/otf', '.svg': 'image/svg+xml'}

    def __init__(self, *a, **kw):
        super().__init__(*a, directory=root, **kw)

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, 'index.html')
        br = path + '.br'
        if 'br' in self.headers.get('Accept-Encoding', '') and os.path.isfile(br) and os.path.isfile(path):
            f = open(br, 'rb')
            self.send_response(200)
            self.send_header('Content-Type', self.guess_type(path))
            self.send_header('Content-Encoding', 'br')
            self.send_header('Content-Length', str(os.fstat(f.fileno()).st_size))
            self.send_header('Cache-Control', 'no-cache')
            self.end_headers()
            return f
        return super().send_head()

    def end_headers(self):
        if not self._headers_buffer or b'Cache-Control' not in b''.join(self._headers_buffer):
            self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def log_message(self, fmt, *args):
        if os.environ.get('ZIYOU_SERVE_QUIET') != '1':
            super().log_message(fmt, *args)


print('serving %s on http://127.0.0.1:%d/' % (root, port), flush=True)
http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler).serve_forever()
