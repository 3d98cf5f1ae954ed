#!/usr/bin/python3
"""After the link: names the core files by their content (index.<hash>.wasm …, which serve.py lets
browsers keep for good, so that the service worker's copy comes from the browser's cache and not
the network again), points the page at them, names the service worker's cache after this build,
writes a brotli copy of every file served (serve.py hands those out) and prints what a first visit
downloads.

Usage: finish.py SOURCE BUILD"""
import hashlib
import json
import os
import sys

import brotli

src, build = (os.path.abspath(a) for a in sys.argv[1:3])


def hashed(name):
    """index.wasm -> index.<10 hex digits of its SHA-256>.wasm, written beside it."""
    with open(os.path.join(build, name), 'rb') as fh:
        data = fh.read()
    stem, ext = os.path.splitext(name)
    out = '%s.%s%s' % (stem, hashlib.sha256(data).hexdigest()[:10], ext)
    for old in os.listdir(build):  # earlier builds' copies
        if old != out and old.startswith(stem + '.') and old.endswith(ext) and len(old) == len(out):
            os.remove(os.path.join(build, old))
    with open(os.path.join(build, out), 'wb') as fh:
        fh.write(data)
    return out


files = {n: hashed(n) for n in ('index.js', 'index.wasm', 'index.data')}
with open(os.path.join(build, 'index.html'), encoding='utf-8') as fh:
    page = fh.read()
page = page.replace('src="index.js"', 'src="%s"' % files['index.js']).replace(
    '/*@FILES@*/{}', json.dumps({k: v for k, v in files.items() if k != 'index.js'}))
with open(os.path.join(build, 'index.html'), 'w', encoding='utf-8') as fh:
    fh.write(page)

FIRST = ['index.html', files['index.js'], files['index.wasm'], files['index.data']]  # what the first screen waits for
LATER = ['speech-worker.js', 'speech/espeak-ng.js', 'speech/cmn.bin', 'speech/cmn.json', 'fonts/tc-more.otf', 'fonts/tc-more-bold.otf',
         'fonts/kai.otf']
NOTICES = ['LICENSE', 'licences/index.html', 'source/index.html']
SERVED = FIRST + LATER + NOTICES + ['sw.js', 'manifest.webmanifest', 'icon.svg']

h = hashlib.sha1()
for f in FIRST + LATER:
    p = os.path.join(build, f)
    if os.path.exists(p):
        with open(p, 'rb') as fh:
            h.update(fh.read())
with open(os.path.join(src, 'web', 'sw.js'), encoding='utf-8') as fh:
    sw = fh.read().replace('@BUILD@', h.hexdigest()[:12]).replace(
        "'@CORE@'", ', '.join("'%s'" % f for f in FIRST[1:] + NOTICES))
with open(os.path.join(build, 'sw.js'), 'w', encoding='utf-8') as fh:
    fh.write(sw)


def compressed(f):
    p = os.path.join(build, f)
    br = p + '.br'
    if not (os.path.exists(br) and os.path.getmtime(br) >= os.path.getmtime(p)):
        with open(p, 'rb') as fh, open(br, 'wb') as out:
            out.write(brotli.compress(fh.read(), quality=11))
    return os.path.getsize(p), os.path.getsize(br)


def table(title, files):
    total = [0, 0]
    print(title)
    for f in files:
        if not os.path.exists(os.path.join(build, f)):
            print('  %-22s missing' % f)
            continue
        raw, br = compressed(f)
        total[0] += raw
        total[1] += br
        print('  %-22s %9.2f MB %9.2f MB brotli' % (f, raw / 1e6, br / 1e6))
    print('  %-22s %9.2f MB %9.2f MB brotli' % ('total', total[0] / 1e6, total[1] / 1e6))
    return total


table('first screen:', FIRST)
table('after the first screen:', LATER)
for f in SERVED:
    if os.path.exists(os.path.join(build, f)):
        compressed(f)
