#!/usr/bin/env python3
"""Refreshes the "used in" column of content/Images/LICENSE-twemoji.md from the scenes and banks,
drops the rows of pictures that are gone and adds rows for new Twemoji pictures.

    scripts/picture-credits.py [NEW.svg=TWEMOJI.svg ...]

A new picture is named with the Twemoji file it was copied from (頭.svg=1f464.svg); a renamed one
keeps its Twemoji file when its old row is named too (T恤.svg=衣服.svg)."""
import os, re, sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'content')
notice = os.path.join(root, 'Images', 'LICENSE-twemoji.md')


def users():
    found = {}
    def note(name, where):
        found.setdefault(name, [])
        if where not in found[name]: found[name].append(where)
    for f in sorted(os.listdir(os.path.join(root, 'scenes'))):
        if not f.endswith('.scene.yaml'): continue
        text = open(os.path.join(root, 'scenes', f), encoding='utf-8').read()
        for name in re.findall(r'Images/([^\s,}\]#"]+)', text): note(name, f[:-len('.scene.yaml')])
    for f in sorted(os.listdir(os.path.join(root, 'banks'))):
        if not f.endswith('.xml'): continue
        text = open(os.path.join(root, 'banks', f), encoding='utf-8').read()
        for name in re.findall(r'<Image>([^<]+)</Image>', text): note(name.strip(), 'banks/' + f)
    return found


def main(args):
    text = open(notice, encoding='utf-8').read()
    head, rest = text.split('| file | Twemoji file | used in |\n|---|---|---|\n', 1)
    table, tail = rest.split('\n\n', 1)
    rows = [r.split(' | ') for r in table.splitlines()]
    source = {r[0][2:]: r[1] for r in rows}
    before = {r[0][2:]: r[2][:-2] for r in rows}  # what a picture shown by code says stays
    order = [r[0][2:] for r in rows]
    for a in args:
        new, old = a.split('=')
        source[new] = source.pop(old) if old in source else old
        if old in order: order[order.index(old)] = new
        elif new not in order: order.append(new)
    used = users()
    out = []
    for f in order:
        if not os.path.exists(os.path.join(root, 'Images', f)): continue
        where = ', '.join(used.get(f[:-4], [])) or before.get(f, '(nothing)')
        out.append(f'| {f} | {source[f]} | {where} |')
    open(notice, 'w', encoding='utf-8').write(head + '| file | Twemoji file | used in |\n|---|---|---|\n' +
                                                '\n'.join(out) + '\n\n' + tail)


main(sys.argv[1:])
