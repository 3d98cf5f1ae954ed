#!/usr/bin/python3
"""After the link: names the service worker's cache after this build, writes a brotli copy of every
file served (serve.py hands those out) and prints what a first visit downloads.

Usage: finish.py SOURCE BUILD"""
import hashlib
import os
import sys

import brotli

src, build = (os.path.abspath(a) for a in sys.argv[1:3])
FIRST = ['index.html', 'index.js', 'index.wasm', 'index.data']  # what the first screen waits for
LATER = ['speech/espeak-ng.js', 'speech/cmn.bin', 'speech/cmn.json', 'fonts/tc-more.otf', 'fonts/tc-more-bold.otf',
         'fonts/kai.otf']
SERVED = FIRST + LATER + ['sw.js', 'manifest.webmanifest', 'icon.svg']

h = hashlib.sha1()
for f in FIRST + LATER:
    p = os.path.join(build, f)
    if os.path.exists(p):
        with open(p, 'rb') as fh:
            h.update(fh.read())
with open(os.path.join(src, 'web', 'sw.js'), encoding='utf-8') as fh:
    sw = fh.read().replace('@BUILD@', h.hexdigest()[:12])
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
