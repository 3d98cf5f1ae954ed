#!/usr/bin/python3
"""Makes content/speech/dictionary.txt, the Taiwan readings the reading engine falls back on after
the lexicon, from libchewing's compiled data (Debian's libchewing3-data, LGPL-2.1).

  make-dictionary.py [CHEWING_DIR] [REPO]      (defaults: /usr/share/libchewing, this checkout)

Kept: every character with all its readings, the usual one first (the one its words use most), and
of the words: the ones in the content's texts and the commonest others (see WORD_LIMIT), each with its
commonest reading. 一 and 不 are written in their own tones (yi1, bu4): the engine changes them.
"""
import os
import re
import sys
from collections import defaultdict

chewing = sys.argv[1] if len(sys.argv) > 1 else '/usr/share/libchewing'
repo = sys.argv[2] if len(sys.argv) > 2 else os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WORD_LIMIT = 12000  # the commonest words kept besides the content's, for downloaded banks
# A character alone (in no word of the dictionary) is read in its usual reading; where the words'
# use picks one that a character standing alone seldom has, the usual one is named here.
USUAL = {'長': 'chang2', '得': 'de5', '差': 'cha4', '為': 'wei4', '興': 'xing4', '著': 'zhe5', '個': 'ge5',
         '裡': 'li5', '呢': 'ne5', '累': 'lei4',
         '地': 'di4', '覺': 'jue2', '調': 'diao4', '相': 'xiang1', '處': 'chu4', '行': 'xing2', '什': 'shen2',
         '怎': 'zen3'}

INITIALS = 'b p m f d t n l g k h j q x zh ch sh r z c s'.split()
MEDIALS = ['i', 'u', 'v']
FINALS = 'a o e ê ai ei ao ou an en ang eng er'.split()


def pinyin(key):
    ini, med, fin, tone = key >> 9, (key >> 7) & 3, (key >> 3) & 15, key & 7
    if fin > 13 or ini > 21 or tone > 4:
        return None
    i = INITIALS[ini - 1] if ini else ''
    m = MEDIALS[med - 1] if med else ''
    f = FINALS[fin - 1] if fin else ''
    if not m and not f:
        if i in ('zh', 'ch', 'sh', 'r', 'z', 'c', 's'):
            f = 'i'
        elif not i:
            return None
    rest = {('i', 'ou'): 'iu', ('i', 'en'): 'in', ('i', 'eng'): 'ing', ('i', 'ê'): 'ie', ('i', 'e'): 'ie',
            ('u', 'ei'): 'ui', ('u', 'en'): 'un', ('u', 'eng'): 'ong', ('u', 'o'): 'uo',
            ('v', 'ê'): 've', ('v', 'e'): 've', ('v', 'en'): 'vn', ('v', 'eng'): 'iong'}.get((m, f), m + f)
    if f == 'ê' and not m:
        rest = 'e'  # the interjection ㄝ
    if not i:
        if m == 'i':
            rest = {'i': 'yi', 'in': 'yin', 'ing': 'ying', 'iu': 'you'}.get(rest, 'y' + rest[1:])
        elif m == 'u':
            rest = {'u': 'wu', 'ui': 'wei', 'un': 'wen', 'ong': 'weng'}.get(rest, 'w' + rest[1:])
        elif m == 'v':
            rest = {'iong': 'yong'}.get(rest, 'yu' + rest[1:])
    elif i in ('j', 'q', 'x') and rest.startswith('v'):
        rest = 'u' + rest[1:]
    elif i in ('b', 'p', 'm', 'f') and rest == 'uo':
        rest = 'o'
    if 'ê' in rest or not rest:
        return None
    return i + rest + '12345'[[0, 4, 1, 2, 3][tone]]  # chewing: 0 first tone, 1 neutral, 2-4


def read_tree():
    t = open(os.path.join(chewing, 'index_tree.dat'), 'rb').read()
    d = open(os.path.join(chewing, 'dictionary.dat'), 'rb').read()

    def node(i):
        b = t[i * 8:i * 8 + 8]
        return b[0] | b[1] << 8, b[2] | b[3] << 8 | b[4] << 16, b[5] | b[6] << 8 | b[7] << 16

    out = []
    stack = [(0, [])]
    while stack:
        i, keys = stack.pop()
        _, begin, end = node(i)
        for c in range(begin, end):
            k, a, b = node(c)
            if k == 0:
                out.append((d[a:d.index(b'\0', a)].decode('utf-8'), keys, b))
            else:
                stack.append((c, keys + [k]))
    return out


def is_han(ch):
    return 0x3400 <= ord(ch) <= 0x9fff or 0xf900 <= ord(ch) <= 0xfaff or 0x20000 <= ord(ch) <= 0x2ffff


def common_traditional():
    # Big5's first level: the 5,401 frequently used characters of Traditional Chinese.
    out = set()
    for lead in range(0xA4, 0xC7):
        for trail in list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF)):
            try:
                out.add(bytes([lead, trail]).decode('big5'))
            except UnicodeDecodeError:
                pass
    return out


def content_text():
    text = []
    root = os.path.join(repo, 'content')
    for d, _, files in os.walk(root):
        for f in files:
            if f.endswith(('.yaml', '.xml', '.txt')) and f != 'dictionary.txt':
                text.append(open(os.path.join(d, f), encoding='utf-8', errors='ignore').read())
    return '\n'.join(text)


def main():
    entries = read_tree()
    chars = defaultdict(lambda: defaultdict(int))  # character → reading → how much its words use it
    words = {}  # word → (rank, reading)
    usable = []
    for word, keys, freq in entries:
        if len(word) != len(keys) or not all(is_han(c) for c in word):
            continue
        syl = [pinyin(k) for k in keys]
        if None in syl:
            continue
        if len(word) == 1:
            chars[word][syl[0]] += 0
            continue
        for c, s in zip(word, syl):
            chars[c][s] += freq + 1
        usable.append((word, syl, freq))
    usual = {c: max(rs.items(), key=lambda kv: (kv[1], kv[0] == USUAL.get(c)))[0] for c, rs in chars.items()}
    for c, r in USUAL.items():
        usual[c] = r
    for word, syl, freq in usable:
        # Of a word's readings the commonest; of equal ones (chewing lists 我們 with men5 and men2,
        # 一個 with yi1 and yi2) the one with the characters' own tones of 一 and 不, then the one
        # with more characters in their usual readings.
        base = [('yi1' if c == '一' and s in ('yi1', 'yi2', 'yi4') else 'bu4' if c == '不' and s in ('bu2', 'bu4') else s)
                for c, s in zip(word, syl)]
        rank = (freq, base == syl, sum(usual.get(c) == s for c, s in zip(word, base)))
        if word not in words or rank > words[word][0]:
            words[word] = (rank, base)
    # 一 and 不 are read in their own tones; the engine changes them.
    chars['一']['yi1'] += 10**9
    chars['不']['bu4'] += 10**9
    text = content_text()
    runs = set()
    for run in re.findall(r'[\u3400-\u9fff]+', text):
        for i in range(len(run)):
            for j in range(i + 2, min(len(run), i + 8) + 1):
                runs.add(run[i:j])
    common = sorted((w for w in words if w not in runs), key=lambda w: -words[w][0][0])[:WORD_LIMIT]
    keep = sorted(set(w for w in words if w in runs) | set(common))
    wanted = common_traditional() | set(text) | set(''.join(keep))
    out = os.path.join(repo, 'content', 'speech', 'dictionary.txt')
    with open(out, 'w', encoding='utf-8') as f:
        f.write('# Taiwan readings by word, made by scripts/reading/make-dictionary.py from libchewing\'s data\n'
                '# (https://github.com/chewing/libchewing, LGPL-2.1; content/about/notices.txt). Do not edit:\n'
                '# content/speech/lexicon.txt overrides it.\n'
                '# 字 usual/other/...   a character and its readings, the usual one first\n'
                '# 詞語 ci2 yu3         a word and its reading\n')
        for c in sorted(c for c in chars if c in wanted):
            rs = sorted(chars[c].items(), key=lambda kv: (kv[0] != USUAL.get(c), -kv[1], kv[0]))
            f.write(c + ' ' + '/'.join(r for r, _ in rs) + '\n')
        for w in keep:
            f.write(w + ' ' + ' '.join(words[w][1]) + '\n')
    print('%s: %d characters, %d words (%d of the content), %d bytes' % (
        out, len([c for c in chars if c in wanted]), len(keep), len([w for w in keep if w in runs]), os.path.getsize(out)))


main()
