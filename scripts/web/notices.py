#!/usr/bin/python3
"""What the browser build must offer beside itself, made from the build so that it stays true: the
game's licence (LICENSE), the licences of what is linked into index.wasm (read from its link line)
and of the fonts, pictures and voice it ships (licences/index.html), and its source: the tree at its
commit, with any uncommitted change as a patch, and the Debian source packages and npm package it
was built from (source/index.html).

Usage: notices.py SOURCE BUILD DEPS"""
import glob
import html
import os
import re
import shutil
import subprocess
import sys

src, build, deps = (os.path.abspath(a) for a in sys.argv[1:4])

# A library of the link line -> the Debian source package it was built from (build-deps.sh).
PACKAGES = {
    'SDL2': 'libsdl2', 'SDL2_ttf': 'libsdl2-ttf', 'SDL2_image': 'libsdl2-image', 'SDL2_mixer': 'libsdl2-mixer',
    'freetype': 'freetype', 'png16': 'libpng1.6', 'z': 'zlib', 'vorbisfile': 'libvorbis', 'vorbis': 'libvorbis',
    'ogg': 'libogg', 'sqlite3': 'sqlite3', 'yaml-cpp': 'yaml-cpp', 'pugixml': 'pugixml',
}


def linked():
    """The static libraries on index.wasm's link line, in its order."""
    rsp = os.path.join(build, 'CMakeFiles', 'ziyou.dir', 'linkLibs.rsp')
    link = os.path.join(build, 'CMakeFiles', 'ziyou.dir', 'link.txt')
    text = open(rsp if os.path.exists(rsp) else link, encoding='utf-8').read()
    return list(dict.fromkeys(re.findall(r'/lib([A-Za-z0-9_+.-]+?)\.a\b', text)))


def sources():
    """Debian source package -> (version, its unpacked folder), from the .dsc files build-deps.sh got."""
    out = {}
    for dsc in glob.glob(os.path.join(deps, 'src', '*.dsc')):
        fields = dict(re.findall(r'^(Source|Version): (\S+)', open(dsc, encoding='utf-8', errors='replace').read(), re.M))
        if 'Source' in fields:
            upstream = fields['Version'].split(':')[-1].rsplit('-', 1)[0]
            folder = os.path.join(deps, 'src', '%s-%s' % (fields['Source'], upstream))
            out[fields['Source']] = (fields['Version'], folder if os.path.isdir(folder) else None)
    return out


def read(path):
    return open(path, encoding='utf-8', errors='replace').read() if path and os.path.exists(path) else None


def page(title, body):
    return ('<!doctype html><html lang="zh-Hant-TW"><head><meta charset="utf-8">'
            '<meta name="viewport" content="width=device-width, initial-scale=1"><title>%s</title>'
            '<style>body{font:16px/1.5 sans-serif;max-width:50em;margin:1em auto;padding:0 1em}'
            'pre{white-space:pre-wrap;font-size:13px;background:#f4f4f4;padding:.5em}</style></head><body>%s</body></html>'
            % (html.escape(title), body))


def section(name, what, text):
    body = '<h2>%s</h2><p>%s</p>' % (html.escape(name), what)
    return body + ('<pre>%s</pre>' % html.escape(text) if text else '<p>(licence text not found in this build)</p>')


libs = linked()
pkgs = sources()
missing = [l for l in libs if l not in PACKAGES]
if missing:
    sys.exit('notices.py: no source package known for %s: add it to PACKAGES' % ', '.join(missing))

shutil.copy2(os.path.join(src, 'LICENSE'), os.path.join(build, 'LICENSE'))

# licences/index.html
parts = ['<h1>字遊 ziyou：授權 Licences</h1>',
         '<p>字遊是自由軟體，依 GNU 通用公共授權條款第 3 版或更新版本發布（<a href="../LICENSE">LICENSE</a>）；'
         '原始碼在 <a href="../source/">source/</a>。ziyou is free software under the GNU GPL, version 3 or later.</p>',
         '<p>Linked into index.wasm: %s.</p>' % html.escape(', '.join('lib%s' % l for l in libs))]
done = set()
for lib in libs:
    pkg = PACKAGES[lib]
    if pkg in done:
        continue
    done.add(pkg)
    version, folder = pkgs.get(pkg, ('?', None))
    users = ', '.join('lib%s' % l for l in libs if PACKAGES[l] == pkg)
    parts.append(section('%s (Debian source package %s %s)' % (users, pkg, version), 'Linked into index.wasm.',
                         read(folder and os.path.join(folder, 'debian', 'copyright'))))
parts.append(section('Noto Sans CJK TC', 'The text face and its bold, shipped as subsets of the characters the game '
                     'shows (index.data, fonts/tc-more*.otf). SIL Open Font License 1.1.',
                     read('/usr/share/doc/fonts-noto-cjk/copyright')))
parts.append(section('Twemoji', 'The pictures of content/Images. CC-BY 4.0.',
                     read(os.path.join(src, 'content', 'Images', 'LICENSE-twemoji.md'))))
npm = read(os.path.join(deps, 'npm', 'package', 'package.json')) or ''
espeak = re.search(r'"version":\s*"([^"]+)"', npm)
parts.append(section('espeak-ng', 'The voice: npm @echogarden/espeak-ng-emscripten %s, with its Mandarin data '
                     '(speech/). GNU GPL version 3 or later.' % (espeak.group(1) if espeak else '?'),
                     read(os.path.join(deps, 'npm', 'package', 'COPYING'))))
parts.append(section('libchewing data', 'Taiwan readings (content/speech/dictionary.txt, made from libchewing\'s '
                     'dictionary). GNU LGPL version 2.1 or later.', read('/usr/share/common-licenses/LGPL-2.1')))
os.makedirs(os.path.join(build, 'licences'), exist_ok=True)
with open(os.path.join(build, 'licences', 'index.html'), 'w', encoding='utf-8') as fh:
    fh.write(page('字遊：授權 Licences', '\n'.join(parts)))

# source/: the tree at its commit (and what was not committed), and what it was built from.
out = os.path.join(build, 'source')
shutil.rmtree(out, ignore_errors=True)
os.makedirs(out)
git = lambda *a: subprocess.run(['git', '-C', src] + list(a), capture_output=True, text=True, check=True).stdout
commit = git('rev-parse', 'HEAD').strip()
name = 'ziyou-%s' % commit[:12]
subprocess.run(['git', '-C', src, 'archive', '--format=tar.gz', '--prefix=%s/' % name, '-o',
                os.path.join(out, name + '.tar.gz'), 'HEAD'], check=True)
changes = git('diff', 'HEAD', '--binary')
items = ['<li><a href="%s.tar.gz">%s.tar.gz</a>: the source tree at commit %s, the web build\'s recipes '
         '(Makefile, cmake/Web.cmake, scripts/web/, web/) among it.</li>' % (name, name, commit)]
if changes.strip():
    with open(os.path.join(out, name + '-uncommitted.patch'), 'w', encoding='utf-8') as fh:
        fh.write(changes)
    items.append('<li><a href="%s-uncommitted.patch">%s-uncommitted.patch</a>: changes of the built tree that were '
                 'not committed (git apply).</li>' % (name, name))
rows = ''.join('<li>%s %s</li>' % (html.escape(p), html.escape(v)) for p, (v, _) in sorted(pkgs.items())
               if p in PACKAGES.values())
items.append('<li>Debian 12 source packages, built as static WebAssembly libraries by scripts/web/build-deps.sh '
             '(<code>apt-get source NAME=VERSION</code>): <ul>%s</ul></li>' % rows)
items.append('<li>npm @echogarden/espeak-ng-emscripten %s (the voice; its source: github.com/echogarden-project)</li>'
             % (espeak.group(1) if espeak else '?'))
emcc = subprocess.run(['emcc', '--version'], capture_output=True, text=True).stdout.splitlines()
items.append('<li>Built with %s; <code>make web</code> builds it again from the archive.</li>' % html.escape(emcc[0] if emcc else 'emscripten'))
with open(os.path.join(out, 'index.html'), 'w', encoding='utf-8') as fh:
    fh.write(page('字遊：原始碼 Source', '<h1>字遊 ziyou：原始碼 Source</h1><p>依 GPL 第 3 版第 6 條，'
                  '這個網頁版的完整原始碼如下。The complete corresponding source of this build:</p><ul>%s</ul>'
                  '<p><a href="../licences/">授權 Licences</a> · <a href="../LICENSE">LICENSE</a></p>' % ''.join(items)))
print('notices: %d linked libraries from %d source packages, source %s%s' % (
    len(libs), len(done), name, ' with uncommitted changes' if changes.strip() else ''))
