#!/usr/bin/env python3
"""Random play of every scene on the sanitizer build (`make monkey`).

Each script taps, clicks, presses keys and buttons, moves the pointer and waits, in a scene picked in
turn, and ends with a dump from which the objects of the scene it ended in are learnt for later
clicks. A finding is a sanitizer report, a death by signal or a run that outlives its time limit
(a freeze); each is kept with its script and output under the findings folder.

usage: monkey.py BINARY CONTENT SECONDS [WORKERS] [FINDINGS]
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

REPORT = re.compile(r"ERROR: (Address|Leak|Memory|Thread)Sanitizer|runtime error:|SUMMARY: \w+Sanitizer")
OBJECT = re.compile(r"^( *)(\S+)( \[inactive\])? @\(")
PASSED = re.compile(r"script (passed|failed) after (\d+) frames")
KEYS = [27, 13, 9, 32, 8, 1073741903, 1073741904, 1073741905, 1073741906]
BUTTONS = ["Submit", "Cancel", "Fire1", "Jump"]


class Pool:
    """Object paths seen in each scene's dumps, shared by the workers."""

    def __init__(self):
        self.lock = threading.Lock()
        self.paths = {}

    def learn(self, dump):
        scene, stack = None, []
        for line in dump.splitlines():
            if line.startswith("scene "):
                scene, stack = line[6:].strip(), []
                continue
            m = OBJECT.match(line)
            if scene is None or not m:
                continue  # the second line of a label's text, say
            depth, name = len(m.group(1)) // 2, m.group(2)
            stack = stack[:depth] + [name]
            if any(c in name for c in '"#\\'):
                continue
            with self.lock:
                self.paths.setdefault(scene, set()).add("/".join(stack))

    def pick(self, rng, scene):
        with self.lock:
            options = self.paths.get(scene) or set().union(*self.paths.values()) if self.paths else set()
            return rng.choice(sorted(options)) if options else None


def script(rng, pool, scene):
    lines = ["frames %d" % rng.randint(1, 30)]
    for _ in range(rng.randint(10, 120)):
        r = rng.random()
        if r < 0.30:
            path = pool.pick(rng, scene)
            lines.append("click \"%s\"" % path if path else "tap %d %d" % (rng.randint(0, 720), rng.randint(0, 1280)))
        elif r < 0.55:
            lines.append("tap %d %d" % (rng.randint(-20, 740), rng.randint(-20, 1300)))
        elif r < 0.62:
            key = rng.choice(KEYS)
            lines += ["key-press %d" % key, "frames 1", "key-release %d" % key]
        elif r < 0.70:
            button = rng.choice(BUTTONS)
            lines += ["press %s" % button, "frames 1", "release %s" % button]
        elif r < 0.76:
            lines.append("navigate %s" % rng.choice(["left", "right", "up", "down"]))
        elif r < 0.82:
            x, y = rng.randint(0, 720), rng.randint(0, 1280)
            lines += ["mouse-down %d %d" % (x, y), "pointer %d %d" % (x + rng.randint(-300, 300), y + rng.randint(-300, 300)),
                      "frames %d" % rng.randint(1, 10), "mouse-up"]
        elif r < 0.86:
            lines.append("touches %d" % rng.randint(0, 3))
        elif r < 0.95:
            lines.append("frames %d" % rng.randint(1, 20))
        else:
            lines.append("seconds %.2f" % rng.uniform(0.1, 6))
        if rng.random() < 0.2:
            lines.append("frames 1")
    lines += ["frames 2", "dump"]
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    binary, content, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    workers = int(sys.argv[4]) if len(sys.argv) > 4 else 2
    findings_dir = sys.argv[5] if len(sys.argv) > 5 else "monkey-findings"
    os.makedirs(findings_dir, exist_ok=True)
    scenes = sorted(f[: -len(".scene.yaml")] for f in os.listdir(os.path.join(content, "scenes")) if f.endswith(".scene.yaml"))
    pool = Pool()
    deadline = time.time() + seconds
    totals = {"scripts": 0, "frames": 0, "findings": 0, "refused": 0}
    kinds = {}
    lock = threading.Lock()
    turn = [0]
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
               ASAN_OPTIONS="detect_leaks=1:abort_on_error=0", UBSAN_OPTIONS="print_stacktrace=1")

    def worker(index):
        rng = random.Random(time.time_ns() ^ index)
        work = tempfile.mkdtemp(prefix="monkey%d-" % index)
        prefs = os.path.join(work, "prefs.db")  # kept: later scripts find levels unlocked
        while time.time() < deadline:
            with lock:
                scene = scenes[turn[0] % len(scenes)]
                turn[0] += 1
            seed = rng.randrange(1 << 31)
            text = script(rng, pool, scene)
            path = os.path.join(work, "run.zys")
            with open(path, "w") as f:
                f.write(text)
            cmd = [binary, "--headless", "--no-ads", "--seed", str(seed), "--scene", scene, "--script", path,
                   "--prefs", prefs, "--log", os.path.join(work, "log.txt"), "--content", content]
            kind, out, err = None, "", ""
            try:
                p = subprocess.run(cmd, capture_output=True, text=True, errors="replace", env=env, timeout=240)
                out, err = p.stdout, p.stderr
                if REPORT.search(err):
                    m = re.search(r"(ERROR: \w+Sanitizer: [\w-]+|runtime error: [^\n]{0,80})", err)
                    kind = m.group(1) if m else "sanitizer report"
                elif p.returncode < 0:
                    kind = "signal %d" % -p.returncode
            except subprocess.TimeoutExpired as e:
                kind = "no end within 240 s"
                err = (e.stderr or b"").decode("utf-8", "replace") if isinstance(e.stderr, bytes) else (e.stderr or "")
            pool.learn(out)
            m = PASSED.search(err)
            with lock:
                totals["scripts"] += 1
                totals["refused"] += not m and not kind
                totals["frames"] += int(m.group(2)) if m else 0
                if kind:
                    totals["findings"] += 1
                    kinds[kind] = kinds.get(kind, 0) + 1
                    n = totals["findings"]
                    shutil.copy(path, os.path.join(findings_dir, "%03d-%s.zys" % (n, scene)))
                    with open(os.path.join(findings_dir, "%03d-%s.txt" % (n, scene)), "w") as f:
                        f.write(" ".join(cmd) + "\n" + kind + "\n\n" + err)
                    print("finding %d in %s: %s" % (n, scene, kind), flush=True)
        shutil.rmtree(work, ignore_errors=True)

    threads = [threading.Thread(target=worker, args=(i,)) for i in range(workers)]
    start = time.time()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    learnt = sum(len(v) for v in pool.paths.values())
    print("monkey: %d scripts over %d scenes (%d refused), %d frames in %.0f s, %d objects learnt, %d findings%s" % (
        totals["scripts"], len(scenes), totals["refused"], totals["frames"], time.time() - start, learnt, totals["findings"],
        "".join("\n  %d × %s" % (n, k) for k, n in sorted(kinds.items()))))
    if totals["findings"]:
        print("scripts and reports in " + findings_dir)
    sys.exit(1 if totals["findings"] else 0)


if __name__ == "__main__":
    main()
