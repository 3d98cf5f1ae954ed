#!/usr/bin/env python3
"""The game's message catalogues (content/locale/*.po), kept in step with the code.

  scripts/po.py update [ROOT]   extract every text, write locale/ziyou.pot, add new keys to each
                                catalogue (untranslated) and set aside the keys no longer used
  scripts/po.py check [ROOT]    fail, naming file and line, for a text that a catalogue lacks or
                                whose placeholders differ from its key's

Texts are found as C++ string literals in tr("..."), trn("...", "...", n) and N_("...") under the
code folders, and in scene and template files as the text of a label marked `translate: true`.
docs/catalogues.md says how to add a text or a language.
"""
import os
import re
import sys

CODE_DIRS = ["app", "platform", "shell", "matching", "scramble", "quiz"]
YAML_DIRS = ["content/templates", "content/scenes"]
LOCALE = "content/locale"
LANGUAGES = {
    "zh-TW": ("Chinese (traditional)", "nplurals=1; plural=0;"),
    "en": ("English", "nplurals=2; plural=(n != 1);"),
}

C_ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "'": "'", "r": "\r"}


def c_literals(src, pos):
    """Adjacent C string literals from pos (after spaces); (text, end) or (None, pos)."""
    out, found = [], False
    n = len(src)
    while True:
        while pos < n and src[pos] in " \t\r\n":
            pos += 1
        if pos < n and src.startswith('u8"', pos):
            pos += 2
        if pos >= n or src[pos] != '"':
            break
        pos += 1
        found = True
        while pos < n and src[pos] != '"':
            if src[pos] == "\\" and pos + 1 < n:
                out.append(C_ESCAPES.get(src[pos + 1], src[pos + 1]))
                pos += 2
            else:
                out.append(src[pos])
                pos += 1
        pos += 1
    return ("".join(out), pos) if found else (None, pos)


TOKENS = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'', re.S)


def without_comments(src):
    """Comments blanked out (their line breaks kept), so that an example in one is no text."""
    def blank(m):
        t = m.group(0)
        return re.sub(r"[^\n]", " ", t) if t.startswith("/") else t
    return TOKENS.sub(blank, src)


CALL = re.compile(r"(?<![A-Za-z0-9_])(trn|tr|N_)\(")


def extract_code(root, dirs):
    found = []  # (msgid, plural, where)
    for d in dirs:
        for base, dirs, files in os.walk(os.path.join(root, d)):
            dirs.sort()  # the same order on every file system
            for f in sorted(files):
                if not f.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(base, f)
                rel = os.path.relpath(path, root)
                src = without_comments(open(path, encoding="utf-8").read())
                for m in CALL.finditer(src):
                    text, end = c_literals(src, m.end())
                    if text is None:
                        continue  # a variable: its literal carries N_()
                    plural = ""
                    if m.group(1) == "trn":
                        rest = src[end:].lstrip()
                        if not rest.startswith(","):
                            continue
                        plural, _ = c_literals(src, end + (len(src[end:]) - len(rest)) + 1)
                        if plural is None:
                            continue
                    line = src.count("\n", 0, m.start()) + 1
                    found.append((text, plural, f"{rel}:{line}"))
    return found


YAML_TEXT = re.compile(r"translate: true, text: (\"(?:[^\"\\]|\\.)*\"|[^,}\n]*)")
YAML_ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "/": "/"}


def yaml_scalar(s):
    s = s.strip()
    if s.startswith('"'):
        body, out, i = s[1:-1], [], 0
        while i < len(body):
            if body[i] == "\\" and i + 1 < len(body):
                out.append(YAML_ESCAPES.get(body[i + 1], body[i + 1]))
                i += 2
            else:
                out.append(body[i])
                i += 1
        return "".join(out)
    if s.startswith("'"):
        return s[1:-1].replace("''", "'")
    return s


def extract_yaml(root, dirs):
    found = []
    for d in dirs:
        folder = os.path.join(root, d)
        if not os.path.isdir(folder):
            continue
        for f in sorted(os.listdir(folder)):
            if not f.endswith(".yaml"):
                continue
            path = os.path.join(folder, f)
            rel = os.path.relpath(path, root)
            for i, line in enumerate(open(path, encoding="utf-8"), 1):
                for m in YAML_TEXT.finditer(line):
                    found.append((yaml_scalar(m.group(1)), "", f"{rel}:{i}"))
    return found


def extract(root):
    keys = {}  # msgid -> [plural, [where...]] in order of first use
    for msgid, plural, where in extract_code(root, CODE_DIRS) + extract_yaml(root, YAML_DIRS):
        if msgid == "":
            continue
        entry = keys.setdefault(msgid, [plural, []])
        if plural and not entry[0]:
            entry[0] = plural
        entry[1].append(where)
    return keys


# ---- PO files ------------------------------------------------------------------------------------

def po_unescape(s):
    out, i = [], 0
    while i < len(s):
        if s[i] == "\\" and i + 1 < len(s):
            out.append(C_ESCAPES.get(s[i + 1], s[i + 1]))
            i += 2
        else:
            out.append(s[i])
            i += 1
    return "".join(out)


def read_po(path):
    """{msgid: (plural, [msgstr...])} with the header under "" ; obsolete entries are dropped."""
    entries, cur, target = {}, None, None

    def finish():
        if cur is not None and "id" in cur:
            strs = cur.get("strs", {})
            entries[cur["id"]] = (cur.get("plural", ""), [strs.get(i, "") for i in range(max(strs, default=-1) + 1)])

    if not os.path.exists(path):
        return entries
    for raw in open(path, encoding="utf-8"):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        m = re.match(r'(msgid_plural|msgid|msgstr(?:\[(\d+)\])?)\s+"(.*)"$', line)
        if m:
            kw = m.group(1)
            if kw == "msgid":
                finish()
                cur, target = {"id": ""}, "id"
            elif kw == "msgid_plural":
                cur["plural"], target = "", "plural"
            else:
                idx = int(m.group(2) or 0)
                cur.setdefault("strs", {})[idx] = ""
                target = idx
            value = po_unescape(m.group(3))
        elif line.startswith('"') and line.endswith('"') and cur is not None:
            value = po_unescape(line[1:-1])
        else:
            continue
        if isinstance(target, int):
            cur["strs"][target] += value
        else:
            cur[target] += value
    finish()
    return entries


def po_string(keyword, s):
    def esc(t):
        return t.replace("\\", "\\\\").replace('"', '\\"').replace("\t", "\\t")
    parts = s.split("\n")
    if len(parts) <= 2 and (len(parts) == 1 or parts[1] == ""):
        return keyword + ' "' + esc(parts[0]) + ("\\n" if len(parts) == 2 else "") + '"\n'
    lines = [esc(p) + ("\\n" if i < len(parts) - 1 else "") for i, p in enumerate(parts)]
    return keyword + ' ""\n' + "".join('"' + l + '"\n' for l in lines if l)


def write_entry(out, msgid, plural, strs, where, nplurals):
    # Files without lines (xgettext's --add-location=file): an edit elsewhere in a file leaves the
    # catalogues as they are, and so do other branches' edits.
    files = []
    for w in where:
        f = w.rsplit(":", 1)[0]
        if f not in files:
            files.append(f)
    for f in files:
        out.append(f"#: {f}\n")
    out.append(po_string("msgid", msgid))
    if plural:
        out.append(po_string("msgid_plural", plural))
        for i in range(nplurals):
            out.append(po_string(f"msgstr[{i}]", strs[i] if i < len(strs) else ""))
    else:
        out.append(po_string("msgstr", strs[0] if strs else ""))
    out.append("\n")


def header(language):
    name, forms = LANGUAGES[language]
    return ("Project-Id-Version: ziyou\n"
            f"Language: {language}\n"
            "MIME-Version: 1.0\n"
            "Content-Type: text/plain; charset=UTF-8\n"
            "Content-Transfer-Encoding: 8bit\n"
            f"Plural-Forms: {forms}\n")


def render(keys, language, old):
    nplurals = 1 if language is None else int(re.search(r"nplurals=(\d+)", LANGUAGES[language][1]).group(1))
    out = []
    if language is None:
        out.append("# The game's own texts, extracted by scripts/po.py; do not edit.\n")
        out.append('msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n')
    else:
        out.append(f"# ziyou's own texts in {LANGUAGES[language][0]}, keyed by the English text.\n"
                   "# scripts/po.py update (run by the build) adds new keys; write their texts here.\n")
        out.append(po_string("msgid", "") + po_string("msgstr", header(language)) + "\n")
    for msgid, (plural, where) in keys.items():
        strs = old.get(msgid, ("", []))[1] if language else []
        write_entry(out, msgid, plural, strs, where, 2 if language is None and plural else nplurals)
    unused = [k for k in old if k and k not in keys and any(old[k][1])]
    for k in unused:  # kept, as msgmerge keeps them, for a text that comes back
        plural, strs = old[k]
        block = []
        write_entry(block, k, plural, strs, [], nplurals)
        out.extend("#~ " + l if l.strip() else l for l in "".join(block).splitlines(True))
    return "".join(out)


def write_if_changed(path, text):
    if os.path.exists(path) and open(path, encoding="utf-8").read() == text:
        return False
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return True


def read_obsolete(path):
    """Entries set aside earlier (#~), so that update can bring them back."""
    if not os.path.exists(path):
        return {}
    lines = [l[3:] for l in open(path, encoding="utf-8") if l.startswith("#~ ")]
    tmp = "\n".join(l.rstrip("\n") for l in lines)
    import tempfile
    with tempfile.NamedTemporaryFile("w", suffix=".po", delete=False, encoding="utf-8") as f:
        f.write(tmp)
    try:
        return read_po(f.name)
    finally:
        os.unlink(f.name)


def update(root):
    keys = extract(root)
    changed = write_if_changed(os.path.join(root, LOCALE, "ziyou.pot"), render(keys, None, {}))
    for lang in LANGUAGES:
        path = os.path.join(root, LOCALE, f"{lang}.po")
        old = read_obsolete(path)
        old.update(read_po(path))
        if write_if_changed(path, render(keys, lang, old)):
            changed = True
            print(f"po.py: updated {os.path.relpath(path, root)}")
    return changed


PLACEHOLDER = re.compile(r"\{[a-z]+\}")


def check(root):
    keys = extract(root)
    problems = []
    for lang in LANGUAGES:
        rel = os.path.join(LOCALE, f"{lang}.po")
        po = read_po(os.path.join(root, rel))
        forms = int(re.search(r"nplurals=(\d+)", LANGUAGES[lang][1]).group(1))
        for msgid, (plural, where) in keys.items():
            entry = po.get(msgid)
            strs = entry[1] if entry else []
            wanted = forms if plural else 1
            if len(strs) < wanted or any(s == "" for s in strs[:wanted]):
                problems.append(f"{where[0]}: \"{msgid}\" has no {lang} text in {rel}")
                continue
            names = set(PLACEHOLDER.findall(msgid)) | set(PLACEHOLDER.findall(plural))
            for s in strs[:wanted]:
                if set(PLACEHOLDER.findall(s)) != names:
                    problems.append(f"{where[0]}: the {lang} text \"{s}\" of \"{msgid}\" has the placeholders "
                                    f"{sorted(PLACEHOLDER.findall(s))}, the key {sorted(names)}")
    for p in problems:
        print(p)
    print(f"{len(keys)} texts, {len(problems)} problem(s)")
    return not problems


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in ("update", "check"):
        sys.exit(__doc__)
    root = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    if sys.argv[1] == "update":
        update(root)
    else:
        sys.exit(0 if check(root) else 1)
