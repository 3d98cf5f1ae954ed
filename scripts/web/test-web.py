#!/usr/bin/python3
"""make test-web: plays the browser build in headless Chromium over the DevTools protocol.

Serves BUILD on 127.0.0.1, opens it as a phone would (540 x 960 CSS pixels at twice the density,
touch), and checks: the start menu looks like the desktop's offscreen screenshot of the same scene;
the canvas has the screen's density and stays portrait in a landscape window; a level opened by taps
is played to a correct pair, and the score label shows it; stored records survive a reload; speech
makes sound for "你好". Prints LX_Game1's frame times. Pictures go to BUILD/test-web/.
Exits 1 when a check fails."""
import argparse
import base64
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

import websocket

ap = argparse.ArgumentParser()
ap.add_argument('--build', default='build-web')
ap.add_argument('--desktop', default='build/ziyou')
ap.add_argument('--chromium', default='chromium')
args = ap.parse_args()
here = os.path.dirname(os.path.abspath(__file__))
build = os.path.abspath(args.build)
out = os.path.join(build, 'test-web')
os.makedirs(out, exist_ok=True)
W, H, DPR = 540, 960, 2
failures = []


def check(ok, what, detail=''):
    print(('ok    ' if ok else 'FAIL  ') + what + (': ' + detail if detail else ''), flush=True)
    if not ok:
        failures.append(what)
    return ok


def free_port():
    s = socket.socket()
    s.bind(('127.0.0.1', 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Page:
    def __init__(self, ws_url):
        self.ws = websocket.create_connection(ws_url, timeout=60, suppress_origin=True)
        self.next_id = 0
        self.console = []
        self.levels = []  # (console type or browser log level, text)

    def call(self, method, **params):
        self.next_id += 1
        my = self.next_id
        self.ws.send(json.dumps({'id': my, 'method': method, 'params': params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get('id') == my:
                if 'error' in msg:
                    raise RuntimeError('%s: %s' % (method, msg['error']))
                return msg.get('result', {})
            if msg.get('method') == 'Runtime.consoleAPICalled':
                text = ' '.join(str(a.get('value', a.get('description', ''))) for a in msg['params']['args'])
                self.console.append(text)
                self.levels.append((msg['params']['type'], text))
            elif msg.get('method') == 'Log.entryAdded':
                e = msg['params']['entry']
                self.levels.append((e.get('level', ''), 'browser: ' + e.get('text', '')))
            elif msg.get('method') == 'Runtime.exceptionThrown':
                self.console.append('exception: ' + json.dumps(msg['params']['exceptionDetails'].get('exception', {}).get('description', '')))

    def js(self, expr, wait=False):
        r = self.call('Runtime.evaluate', expression=expr, returnByValue=True, awaitPromise=wait)
        if 'exceptionDetails' in r:
            raise RuntimeError('%s: %s' % (expr, r['exceptionDetails']))
        return r['result'].get('value')

    def until(self, expr, timeout=30, what=None):
        end = time.time() + timeout
        while time.time() < end:
            try:
                if self.js(expr, wait=True):
                    return True
            except RuntimeError:
                pass
            time.sleep(0.1)
        return check(False, what or expr, 'not within %d s' % timeout)

    def script(self, text):
        return self.js('Module.ccall("ziyou_script", "string", ["string"], [%s])' % json.dumps(text))

    def stats(self, reset=0):
        return json.loads(self.js('Module.ccall("ziyou_frame_stats", "string", ["number"], [%d])' % reset))

    # Waits for the new page, not the one it replaces (which is marked first).
    def open(self, query='', reload=False):
        try:
            self.js('window.ziyouOldPage = true')
        except RuntimeError:
            pass
        if reload:
            self.call('Page.reload')
        else:
            self.call('Page.navigate', url=base + query)
        return self.until('!window.ziyouOldPage && typeof ziyouState !== "undefined" && ziyouState.started', 60,
                          'the game starts ' + ('again' if reload else query or '/'))

    def screenshot(self, file):
        data = self.call('Page.captureScreenshot', format='png')['data']
        with open(file, 'wb') as f:
            f.write(base64.b64decode(data))

    # A touch at a point of the reference screen (720 x 1280, y up), letterboxed as the game draws it.
    def tap(self, x, y):
        vw, vh = self.js('[innerWidth, innerHeight]')
        s = min(vw / 720, vh / 1280)
        px, py = (vw - 720 * s) / 2 + x * s, (vh - 1280 * s) / 2 + (1280 - y) * s
        self.call('Input.dispatchTouchEvent', type='touchStart', touchPoints=[{'x': px, 'y': py}])
        time.sleep(0.05)
        self.call('Input.dispatchTouchEvent', type='touchEnd', touchPoints=[])
        time.sleep(0.25)


# What reaches the speakers: every node the page connects to an AudioContext's destination goes
# through an analyser first, read every 20 ms into (time, peak, rms) windows of the output.
AUDIO_TAP = r"""
(function () {
  window.ziyouHeard = [];
  var connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (dest) {
    if (typeof AudioDestinationNode !== 'undefined' && dest instanceof AudioDestinationNode) {
      var ctx = dest.context;
      if (!ctx.ziyouTap) {
        var an = ctx.createAnalyser();
        an.fftSize = 2048;
        connect.call(an, dest);
        ctx.ziyouTap = an;
        var buf = new Float32Array(an.fftSize);
        setInterval(function () {
          if (ctx.state !== 'running') return;
          an.getFloatTimeDomainData(buf);
          var peak = 0, sum = 0;
          for (var i = 0; i < buf.length; i++) { var a = Math.abs(buf[i]); if (a > peak) peak = a; sum += buf[i] * buf[i]; }
          window.ziyouHeard.push([performance.now(), peak, Math.sqrt(sum / buf.length)]);
        }, 20);
      }
      var rest = Array.prototype.slice.call(arguments, 1);
      return connect.apply(this, [ctx.ziyouTap].concat(rest));
    }
    return connect.apply(this, arguments);
  };
})();
"""


def heard(page, since):
    """Loudest peak and mean rms of the output after the page time `since` (ms)."""
    w = page.js('window.ziyouHeard.filter(function (x) { return x[0] >= %f; })' % since) or []
    return (max((x[1] for x in w), default=0.0), sum(x[2] for x in w) / len(w) if w else 0.0, len(w))


def positions(dump):
    """Object name -> list of (x, y) from a dump, with the text of each label."""
    found = []
    stack = []
    for line in dump.splitlines():
        m = re.match(r'^( *)(\S+) @\((-?[\d.]+), (-?[\d.]+)\)(.*)$', line)
        if not m:
            continue
        depth = len(m.group(1)) // 2
        stack[depth:] = [m.group(2)]
        text = re.search(r'Text="([^"]*)"', m.group(5))
        found.append(('/'.join(stack), float(m.group(3)), float(m.group(4)), text.group(1) if text else None))
    return found


def where(dump, path):
    for p, x, y, _ in positions(dump):
        if p == path or p.endswith('/' + path):
            return x, y
    return None


def text_of(page, path):
    for p, _, _, t in positions(page.script('dump ' + path)):
        if t is not None:
            return t
    return None


def image_difference(a, b):
    """RMSE (0..1) of the two pictures scaled down to 135 x 240: layout, not anti-aliasing."""
    small = []
    for f in (a, b):
        s = f[:-4] + '-small.png'
        subprocess.run(['convert', f, '-resize', '135x240!', s], check=True)
        small.append(s)
    r = subprocess.run(['compare', '-metric', 'RMSE', small[0], small[1], os.path.join(out, 'start-difference.png')],
                       capture_output=True, text=True)
    m = re.search(r'\(([\d.e-]+)\)', r.stderr)
    return float(m.group(1)) if m else 1.0


# The server and the browser.
port = free_port()
served = os.path.join(out, 'served.txt')
if os.path.exists(served):
    os.remove(served)
server = subprocess.Popen(['/usr/bin/python3', os.path.join(here, 'serve.py'), build, str(port)],
                          env={**os.environ, 'ZIYOU_SERVE_QUIET': '1', 'ZIYOU_SERVE_LOG': served}, stdout=subprocess.DEVNULL)


def served_so_far():
    """(status, bytes, path) of every answer of the server so far."""
    if not os.path.exists(served):
        return []
    with open(served) as fh:
        return [(int(a), int(b), c) for a, b, c in (line.split(' ', 2) for line in fh.read().splitlines())]
base = 'http://127.0.0.1:%d/' % port
profile = tempfile.mkdtemp(prefix='ziyou-chromium-')
browser = subprocess.Popen([args.chromium, '--headless', '--no-sandbox', '--remote-debugging-port=0',
                            '--user-data-dir=' + profile, '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                            '--autoplay-policy=no-user-gesture-required', '--window-size=%d,%d' % (W, H),
                            '--no-first-run', '--disable-background-timer-throttling', 'about:blank'],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    for _ in range(100):
        if os.path.exists(os.path.join(profile, 'DevToolsActivePort')):
            break
        time.sleep(0.1)
    devport = open(os.path.join(profile, 'DevToolsActivePort')).read().split()[0]
    targets = json.load(urllib.request.urlopen('http://127.0.0.1:%s/json/list' % devport))
    page = Page(next(t for t in targets if t['type'] == 'page')['webSocketDebuggerUrl'])
    page.call('Runtime.enable')
    page.call('Page.enable')
    page.call('Log.enable')
    page.call('Emulation.setDeviceMetricsOverride', width=W, height=H, deviceScaleFactor=DPR, mobile=True)
    page.call('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=5)
    page.call('Page.addScriptToEvaluateOnNewDocument', source=AUDIO_TAP)

    # 1. The start menu beside the desktop's (no house ads in either: the desktop's screenshots have none).
    page.open('?ads=off')
    # The first visit: the page, its core files and what comes after the first screen, each once (the
    # service worker's copy comes from the browser's cache, the core files being named by content).
    page.until('ziyouState.speech === "espeak"', 30, 'espeak-ng loads after the first screen')
    page.until('navigator.serviceWorker.controller !== null', 20, 'the service worker controls the page')
    page.until('caches.keys().then(k => Promise.all(k.map(n => caches.open(n).then(c => c.keys())))).then(l => l.flat().length >= 6)',
               20, 'the service worker keeps the core files')
    # SDL's WebAudio output is a ScriptProcessorNode, which the browser calls deprecated: not ours to mend.
    up, voice = page.js('[ziyouState.startedAt, ziyouState.voiceAt]')
    print('the first screen at %.1f s, the voice %.1f s after it' % (up / 1000, (voice - up) / 1000))
    warnings = [t for level, t in page.levels if level in ('warning', 'error') and 'ScriptProcessorNode is deprecated' not in t]
    check(not warnings, 'a first visit warns of nothing', '; '.join(warnings[:3]))
    first = served_so_far()
    # The core files and what follows the first screen; the page's few kilobytes come again under the
    # name the worker keeps it by.
    fetched = [p for s, b, p in first if s == 200 and b > 20000]
    twice = sorted({p for p in fetched if fetched.count(p) > 1})
    total = sum(b for _, b, _ in first)
    print('first visit: %d answers, %.2f MB (brotli where taken): %s' % (len(first), total / 1e6,
          ', '.join('%s %.2f MB' % (p, b / 1e6) for s, b, p in first if b > 100000)))
    check(not twice, 'a first visit downloads each file once', ', '.join(twice) or '%.2f MB in all' % (total / 1e6))
    time.sleep(1.5)
    web_png = os.path.join(out, 'start-web.png')
    page.screenshot(web_png)
    desk_png = os.path.join(out, 'start-desktop.png')
    prefs = os.path.join(tempfile.mkdtemp(prefix='ziyou-prefs-'), 'prefs.sqlite3')
    subprocess.run([args.desktop, '--scene', 'LX_StartMenu', '--screenshot', desk_png, '--prefs', prefs,
                    '--log', os.devnull], check=True, env={**os.environ, 'SDL_AUDIODRIVER': 'dummy'})
    diff = image_difference(web_png, desk_png)
    check(diff < 0.05, 'the start menu looks as on the desktop', 'RMSE %.4f of 135x240 copies (%s, %s)' % (diff, web_png, desk_png))
    check(page.js('ziyouState.font') == 'first', 'the larger font cuts wait for a downloaded bank', page.js('ziyouState.font'))
    cw, ch = page.js('[Module.canvas.width, Module.canvas.height]')
    check((cw, ch) == (W * DPR, H * DPR), 'the canvas has the screen\'s pixel density', '%dx%d' % (cw, ch))

    # A phone held sideways asks to be turned upright; a desktop window in landscape letterboxes
    # the portrait screen, bars at the sides.
    page.call('Emulation.setDeviceMetricsOverride', width=H, height=W, deviceScaleFactor=1, mobile=True)
    time.sleep(0.7)
    page.screenshot(os.path.join(out, 'start-landscape-phone.png'))
    shown = page.js('getComputedStyle(document.getElementById("turn")).display + " " + document.getElementById("turn").textContent')
    check(shown == 'flex 請把手機轉直', 'a phone held sideways asks to be turned upright', shown)
    page.call('Emulation.setTouchEmulationEnabled', enabled=False)
    page.call('Emulation.setDeviceMetricsOverride', width=H, height=W, deviceScaleFactor=1, mobile=False)
    page.js('window.dispatchEvent(new Event("resize"))')
    time.sleep(0.7)
    land = os.path.join(out, 'start-landscape.png')
    page.screenshot(land)
    r = subprocess.run(['convert', land, '-format', '%[fx:p{10,270}.intensity] %[fx:p{480,270}.intensity]', 'info:'],
                       capture_output=True, text=True)
    side, middle = (float(v) for v in r.stdout.split())
    turned = page.js('getComputedStyle(document.getElementById("turn")).display')
    check(side < 0.05 and middle > 0.3 and turned == 'none', 'a landscape desktop window letterboxes the portrait screen',
          'side %.2f, middle %.2f, prompt %s' % (side, middle, turned))
    page.call('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=5)
    page.call('Emulation.setDeviceMetricsOverride', width=W, height=H, deviceScaleFactor=DPR, mobile=True)
    page.js('window.dispatchEvent(new Event("resize"))')
    time.sleep(0.5)

    # 2. A level opened by taps and played to a correct pair.
    menu = page.script('dump Canvas')
    page.tap(*where(menu, 'Canvas/Modes/Matching/Label'))
    page.until('Module.ccall("ziyou_script", "string", ["string"], ["expect-scene LX_MenuMatching"]).includes("passed")', 10,
               'a tap on 看圖配對 opens the level menu')
    time.sleep(0.5)
    levels = page.script('dump Canvas/Levels')
    page.tap(*where(levels, 'Levels/Button1/Number'))
    page.until('Module.ccall("ziyou_script", "string", ["string"], ["expect-scene LX_GameZhuyin"]).includes("passed")', 10,
               'a tap on level 1 opens its level, 注音 ㄅㄆㄇ')
    time.sleep(1.5)
    check(text_of(page, 'Canvas/Hud/ScoreText') == '0', 'the score starts at 0')
    pictures = [p for p in positions(page.script('dump Canvas/FirstGroup')) if p[0].endswith('Card(Clone)/Image')]
    words = [p for p in positions(page.script('dump Canvas/SecondGroup')) if p[0].endswith('Card(Clone)/Text') and p[3]]
    score, tries, word = '0', 0, None
    # Which word names the first picture is the game's secret: tap it with each word until one is right.
    for _, wx, wy, word in words:
        page.tap(pictures[0][1], pictures[0][2])
        page.tap(wx, wy)
        tries += 1
        time.sleep(0.8)
        score = text_of(page, 'Canvas/Hud/ScoreText')
        if score not in ('0', None):
            break
    check(score not in ('0', None), 'a correct pair by taps scores', 'score label "%s" after %d tries, the pair %s' % (score, tries, word))
    page.screenshot(os.path.join(out, 'game1-pair.png'))

    # 3. Stored records outlive the tab: the sound switched off by a tap, and a high score.
    page.open('?ads=off')
    time.sleep(1)
    syncs = page.js('ziyouState.syncs')
    page.tap(*where(page.script('dump Canvas'), 'Canvas/SoundToggle'))
    page.script('set-pref LX_Game1HighScore 7')
    page.until('ziyouState.syncs >= %d' % (syncs + 1), 10, 'the records are copied to IndexedDB')
    before = page.script('expect-pref SoundVolume = 0')
    syncs = page.js('ziyouState.syncs')
    page.js('window.dispatchEvent(new Event("pagehide"))')
    page.until('ziyouState.syncs > %d' % syncs, 10, 'leaving the page copies the records too')
    page.open(reload=True)
    after = page.script('expect-pref SoundVolume = 0\nexpect-pref LX_Game1HighScore = 7')
    check('script passed' in before and 'script passed' in after, 'a record survives a reload', after.strip().splitlines()[-1])

    # 3b. The pair found in level 1 is a learning record: it survived the reload too, 學習紀錄 shows
    # it, and its table is a download.
    page.open('?ads=off&scene=LX_Progress')
    time.sleep(1.5)
    seen = text_of(page, 'Canvas/Stats/Seen/Number')
    check(seen not in (None, '0'), 'the answers of level 1 outlive the reload and 學習紀錄 counts them', 'seen "%s"' % seen)
    page.screenshot(os.path.join(out, 'progress.png'))
    downloads = tempfile.mkdtemp(prefix='ziyou-downloads-')
    page.call('Browser.setDownloadBehavior', behavior='allow', downloadPath=downloads)
    page.tap(*where(page.script('dump Canvas/Buttons'), 'Buttons/Export/Label'))
    page.until('ziyouState.downloaded !== undefined', 10, 'the table is handed to the page')
    name = page.js('ziyouState.downloaded') or ''
    got = os.path.join(downloads, name)
    for _ in range(50):
        if name and os.path.exists(got):
            break
        time.sleep(0.1)
    head = open(got, 'rb').read(40).decode('utf-8', 'replace') if name and os.path.exists(got) else ''
    check(name.endswith('.csv') and 'id,mode,topic' in head, '學習紀錄 exports its table as a download', got)
    shutil.rmtree(downloads, ignore_errors=True)

    # 4. Sound at the speakers (the analyser on the page's audio output): the music once a touch has
    # started the page's audio, silence when it stops, a button's click, and the word 你好.
    page.script('set-pref SoundVolume 1')  # switched off above
    page.open('?ads=off')
    time.sleep(0.5)
    page.tap(360, 40)  # below the buttons: a touch that starts the audio and presses nothing
    page.until('window.ziyouHeard.length > 10', 10, 'the page\'s audio runs after a touch')
    t = page.js('performance.now()')
    time.sleep(1.5)
    peak, rms, n = heard(page, t)
    check(rms > 0.002 and peak > 0.01, 'the music is heard at the speakers', 'peak %.3f, rms %.4f over %d windows' % (peak, rms, n))
    page.script('call Music AudioPlayer.Stop\nframes 2')
    time.sleep(0.5)
    t = page.js('performance.now()')
    time.sleep(1.0)
    quiet, quiet_rms, n = heard(page, t)
    check(quiet < 0.002, 'stopped, the music is silent', 'peak %.4f over %d windows' % (quiet, n))
    t = page.js('performance.now()')
    page.tap(*where(page.script('dump Canvas'), 'Canvas/Modes/Matching/Label'))  # clicks, then opens its menu
    time.sleep(0.8)
    peak, rms, n = heard(page, t)
    check(peak > max(0.02, 5 * quiet), 'a button\'s click is heard at the speakers', 'peak %.3f over %d windows' % (peak, n))
    if page.until('ziyouState.speech === "espeak"', 30, 'espeak-ng loads after the first screen'):
        t = page.js('performance.now()')
        page.js('Module.ccall("ziyou_say", null, ["string"], ["你好"])')
        time.sleep(2.0)
        peak, rms, n = heard(page, t)
        s = page.stats()
        check(peak > max(0.05, 5 * quiet), 'the word 你好 is heard at the speakers',
              'peak %.3f over %d windows (%d samples handed to the mixer)' % (peak, n, s['speechSamples']))

    # 5. Frame times of LX_Game1, and with a word spoken every second: espeak-ng works in its worker,
    # so no frame waits for a word.
    page.open('?ads=off&scene=LX_Game1')
    time.sleep(1.5)
    page.stats(reset=1)
    time.sleep(5)
    s = page.stats()
    print('LX_Game1 in headless Chromium (SwiftShader WebGL, %dx%d canvas): %d frames, work per frame mean %.2f ms, '
          'p95 %.2f ms, p99 %.2f ms, max %.2f ms; a frame every %.2f ms' % (W * DPR, H * DPR, s['frames'], s['meanMs'],
                                                                            s['p95Ms'], s['p99Ms'], s['maxMs'], s['intervalMs']))
    # Speech starts on the start menu (its service bootstrap), as a player comes.
    page.open('?ads=off')
    page.script('load LX_Game1\nframes 30')
    if page.until('ziyouState.speech === "espeak"', 30, 'espeak-ng loads in LX_Game1'):
        page.stats(reset=1)
        before = page.stats()['speechSamples']
        for word in ['你好', '三明治', '長頸鹿', '無尾熊', '我們一起去公園']:
            page.js('Module.ccall("ziyou_say", null, ["string"], [%s])' % json.dumps(word))
            time.sleep(1.0)
        s = page.stats()
        check(s['speechSamples'] > before, 'words are spoken during play', '%d samples' % (s['speechSamples'] - before))
        print('LX_Game1 while speaking a word a second: %d frames, work per frame mean %.2f ms, p95 %.2f ms, p99 %.2f ms, '
              'max %.2f ms (goal: p99 at most 4 ms)' % (s['frames'], s['meanMs'], s['p95Ms'], s['p99Ms'], s['maxMs']))
    page.screenshot(os.path.join(out, 'game1.png'))
    # 6. Downloads (emscripten_fetch): the quiz's web bank from this server, then one that is not there.
    shutil.copy(os.path.join(here, '..', '..', 'content', 'banks', '動物.xml'), os.path.join(out, 'bank.xml'))

    def quiz(bank, query=''):
        page.open('?ads=off&scene=LX_GameQuizWeb&bank=' + urllib.parse.quote(bank, safe='') + query)
        time.sleep(1)
        page.tap(*where(page.script('dump Canvas/StartPanel'), 'StartPanel/Start/Label'))
        time.sleep(3)

    quiz(base + 'test-web/bank.xml')
    r = page.script('expect-active Canvas/ErrorPanel false')
    question = text_of(page, 'Canvas/QuestionPanel/Text')
    check('script passed' in r and bool(question), 'the web bank is downloaded and played', 'the question "%s"' % question)
    page.until('ziyouState.font === "more"', 20, 'the larger font cuts arrive with the downloaded bank')
    # Sharing the question: the Web Share API where there is one, else a download (headless Chromium).
    downloads = tempfile.mkdtemp(prefix='ziyou-downloads-')
    page.call('Browser.setDownloadBehavior', behavior='allow', downloadPath=downloads)
    page.script('call GameController BrainGameController.shareScreenShot\nframes 2')
    page.until('ziyouState.shared !== undefined', 10, 'the screenshot is handed to the page')
    how = page.js('ziyouState.shared') or ''
    if how.startswith('download'):
        got = os.path.join(downloads, how.split(' ', 1)[1])  # one file per share, named by its time
        for _ in range(50):
            if os.path.exists(got):
                break
            time.sleep(0.1)
        size = subprocess.run(['identify', '-format', '%w %h', got], capture_output=True, text=True).stdout.split() \
            if os.path.exists(got) else []
        w, h = (int(v) for v in size) if len(size) == 2 else (0, 0)
        cw, ch = page.js('[Module.canvas.width, Module.canvas.height]')
        check((w, h) == (cw, ch), 'sharing without a share sheet downloads the screenshot, a picture of the canvas',
              '%s: %dx%d, canvas %dx%d' % (got, w, h, cw, ch))
    else:
        check(how.startswith('share screenshot'), 'sharing hands the screenshot to the share sheet', how)
    shutil.rmtree(downloads, ignore_errors=True)

    # In English, whose texts are the rules' own: the browser reads the same catalogues.
    quiz(base + 'test-web/missing.xml', '&ui-language=en')
    text = page.script('dump Canvas/ErrorPanel/Text')
    check("Question list can't be found (404)" in text, 'a bank that is not there shows the error panel with its status',
          text.strip().splitlines()[-2][-40:])

    # A server that takes the request and sends nothing: the quiz's stall limit ends the download.
    silent = socket.socket()
    silent.bind(('127.0.0.1', 0))
    silent.listen(4)
    held = []

    def hold():
        try:
            while True:
                held.append(silent.accept())
        except OSError:
            pass
    threading.Thread(target=hold, daemon=True).start()
    quiz('http://127.0.0.1:%d/bank.xml' % silent.getsockname()[1])
    stalled = page.until('Module.ccall("ziyou_script", "string", ["string"], ["expect-active Canvas/ErrorPanel true"])'
                         '.includes("passed")', 10, 'a silent server shows the error panel')
    check(stalled and any('nothing arrived for too long' in c for c in page.console), 'a stalled download ends at its limit',
          next((c for c in page.console if 'nothing arrived' in c), 'no such log line'))
    silent.close()

    # The licence and the source, beside the build.
    def get(path):
        try:
            with urllib.request.urlopen(base + path) as r:
                return r.status, r.read()
        except urllib.error.HTTPError as e:
            return e.code, b''
    status, text = get('LICENSE')
    check(status == 200 and b'GNU GENERAL PUBLIC LICENSE' in text, 'the build offers its licence', 'GET /LICENSE: %d' % status)
    status, text = get('licences/')
    text = text.decode('utf-8', 'replace')
    check(status == 200 and all('lib' + l in text for l in ('ogg', 'vorbis', 'freetype', 'png16', 'z', 'SDL2_mixer'))
          and 'curl' not in text.lower() and 'fontconfig' not in text.lower() and 'Twemoji' in text,
          'the licences name what is linked into the build, and nothing else', 'GET /licences/: %d' % status)
    status, text = get('source/')
    archive = re.search(r'href="(ziyou-[0-9a-f]+\.tar\.gz)"', text.decode('utf-8', 'replace'))
    status2, tar = get('source/' + archive.group(1)) if archive else (0, b'')
    check(status == 200 and status2 == 200 and tar[:2] == b'\x1f\x8b', 'the build offers its source',
          '%s: %d bytes' % (archive.group(1) if archive else 'no archive named', len(tar)))

    # 7. Offline: with the server gone the page comes from the service worker's copy, and the quiz
    # of the web bank shows its error panel as on a desktop without network.
    page.until('navigator.serviceWorker.controller !== null', 20, 'the service worker controls the page')
    page.until('caches.keys().then(k => k.length > 0)', 10, 'the service worker keeps a copy')
    server.terminate()
    server.wait(10)
    if page.open('?ads=off&scene=LX_GameQuizWeb'):
        time.sleep(1)
        page.tap(*where(page.script('dump Canvas/StartPanel'), 'StartPanel/Start/Label'))
        shown = page.until('Module.ccall("ziyou_script", "string", ["string"], ["expect-active Canvas/ErrorPanel true"])'
                           '.includes("passed")', 20, 'the web bank fails offline')
        if shown:
            time.sleep(0.5)
            page.screenshot(os.path.join(out, 'quiz-offline.png'))
            text = page.script('dump Canvas/ErrorPanel/Text')
            text = text[text.find('Text="') + 6:text.rfind('"')]
            check('網路' in text, 'offline, the game starts from its copy and the quiz shows its error panel',
                  text.replace('\n', ' '))
        kept = page.js('fetch("LICENSE").then(r => r.text()).then(t => t.includes("GNU GENERAL PUBLIC LICENSE"))'
                       '.catch(() => false)', wait=True)
        check(kept, 'offline, the licence comes from the copy')

    errors = [c for c in page.console if 'exception' in c or 'Aborted' in c]
    check(not errors, 'no script errors in the page', '; '.join(errors[:3]))
finally:
    if 'page' in globals():
        with open(os.path.join(out, 'console.txt'), 'w') as f:
            f.write('\n'.join(page.console))
    browser.terminate()
    if server.poll() is None:
        server.terminate()
    browser.wait(10)
    server.wait(10)
    shutil.rmtree(profile, ignore_errors=True)

print('test-web: %s' % ('all passed' if not failures else '%d failed: %s' % (len(failures), ', '.join(failures))))
sys.exit(1 if failures else 0)
