// The page's side of the game: stored preferences on IndexedDB, sharing, speech and the files that
// come after the first screen. Runs inside the module, before main.
var ziyouState = { syncs: 0, syncErrors: 0, speech: 'browser', font: 'first', started: false };
Module['ziyouState'] = ziyouState;

// SDL resumes its AudioContext on the first gesture: browsers start one suspended.
function autoResumeAudioContext(ctx) {
  var resume = function () { if (ctx.state === 'suspended') ctx.resume(); };
  ['keydown', 'mousedown', 'pointerdown', 'touchstart', 'touchend'].forEach(function (ev) {
    document.addEventListener(ev, resume, true);
  });
}

// /data holds the preference database; its IndexedDB copy is read before main starts.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('ziyou-idbfs');
  FS.syncfs(true, function (err) {
    if (err) console.warn('stored preferences could not be read: ' + err);
    removeRunDependency('ziyou-idbfs');
  });
});

// Copies /data to IndexedDB: after every stored record and when the page is hidden or left. One
// copy at a time; a request while one runs makes one more run after it, so the last write is in.
var ziyouSyncing = false, ziyouSyncAgain = false;
function ziyouSync() {
  if (ziyouSyncing) { ziyouSyncAgain = true; return; }
  ziyouSyncing = true;
  FS.syncfs(false, function (err) {
    ziyouSyncing = false;
    if (err) { ziyouState.syncErrors++; console.warn('preferences could not be stored: ' + err); }
    else ziyouState.syncs++;
    if (ziyouSyncAgain) { ziyouSyncAgain = false; ziyouSync(); }
  });
}
document.addEventListener('visibilitychange', function () {
  if (document.visibilityState === 'hidden') ziyouSync();
});
window.addEventListener('pagehide', function () { ziyouSync(); });

// A screenshot from the game's memory: the share sheet where the browser has one for files, else a
// download.
function ziyouShare(path) {
  var bytes;
  try { bytes = FS.readFile(path); } catch (e) { console.warn('nothing to share at ' + path); return; }
  var name = path.split('/').pop();
  var file = new File([bytes], name, { type: 'image/png' });
  if (navigator.canShare && navigator.canShare({ files: [file] })) {
    ziyouState.shared = 'share ' + name;
    navigator.share({ files: [file] }).catch(function (e) { console.info('not shared: ' + e); });
    return;
  }
  ziyouState.shared = 'download ' + name;
  var a = document.createElement('a');
  a.href = URL.createObjectURL(file);
  a.download = name;
  document.body.appendChild(a);
  a.click();
  setTimeout(function () { URL.revokeObjectURL(a.href); a.remove(); }, 1000);
}

// A file the game exported (the table of learning records): a download.
function ziyouDownload(path) {
  var bytes;
  try { bytes = FS.readFile(path); } catch (e) { console.warn('nothing to download at ' + path); return; }
  var name = path.split('/').pop();
  ziyouState.downloaded = name;
  var a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([bytes], { type: 'text/csv' }));
  a.download = name;
  document.body.appendChild(a);
  a.click();
  setTimeout(function () { URL.revokeObjectURL(a.href); a.remove(); }, 1000);
  try { FS.unlink(path); } catch (e) {}
}

// Speech: espeak-ng (speech/espeak-ng.js, GPL-3.0) once its Mandarin data is here; the browser's
// own voice before that and when it cannot load.
var ziyouSpeech = {
  worker: null,
  rate: 22050,
  locale: 'zh-TW',
  init: function (locale) { ziyouSpeech.locale = locale; },
  stop: function () { if (window.speechSynthesis) speechSynthesis.cancel(); },
  speak: function (generation, text, pinyinText, locale) {
    var w = ziyouSpeech.worker;
    if (w) {
      try {
        var parts = [];
        w.synthesize(pinyinText, function (samples) { if (samples && samples.length) parts.push(samples); return 0; });
        var n = 0; parts.forEach(function (p) { n += p.length; });
        if (n > 0) {
          var ptr = _malloc(n * 2), at = ptr >> 1;
          parts.forEach(function (p) { HEAP16.set(p, at); at += p.length; });
          _ziyou_speech_samples(generation, ptr, n, ziyouSpeech.rate);
          _free(ptr);
          return;
        }
      } catch (e) { console.warn('espeak-ng failed: ' + e); }
    }
    if (!window.speechSynthesis) return;
    var u = new SpeechSynthesisUtterance(text);
    u.lang = locale;
    var voice = speechSynthesis.getVoices().find(function (v) { return v.lang.replace('_', '-') === locale; });
    if (voice) u.voice = voice;
    speechSynthesis.speak(u);
  }
};

// The engine's data file holds every language; the build keeps only the Mandarin parts (cmn.bin,
// with cmn.json listing where each part sits in the whole) and the rest stays zero.
function ziyouLoadSpeech() {
  ziyouState.speech = 'loading';
  Promise.all([fetch('speech/cmn.json').then(function (r) { if (!r.ok) throw r.status; return r.json(); }),
               fetch('speech/cmn.bin').then(function (r) { if (!r.ok) throw r.status; return r.arrayBuffer(); })])
    .then(function (got) {
      var index = got[0], parts = new Uint8Array(got[1]);
      var whole = new Uint8Array(index.size), at = 0;
      index.ranges.forEach(function (r) { whole.set(parts.subarray(at, at + r[1] - r[0]), r[0]); at += r[1] - r[0]; });
      return import('./speech/espeak-ng.js').then(function (m) {
        return m.default({ getPreloadedPackage: function () { return whole.buffer; },
                           locateFile: function (p) { return 'speech/' + p; } });
      });
    })
    .then(function (engine) {
      var w = new engine.eSpeakNGWorker();
      w.set_voice('cmn-latn-pinyin');
      w.set_rate(150);
      ziyouSpeech.rate = w.get_samplerate ? w.get_samplerate() : 22050;
      ziyouSpeech.worker = w;
      ziyouState.speech = 'espeak';
    })
    .catch(function (e) { ziyouState.speech = 'browser'; console.warn('espeak-ng is not available (' + e + '); the browser speaks'); });
}

// Characters beyond the content's (a downloaded quiz bank's): larger cuts of the face and its bold,
// taken into use together.
function ziyouLoadFont() {
  var get = function (name) {
    return fetch('fonts/' + name).then(function (r) { if (!r.ok) throw r.status; return r.arrayBuffer(); });
  };
  Promise.all([get('tc-more.otf'), get('tc-more-bold.otf')])
    .then(function (b) {
      FS.writeFile('/fonts/tc-more.otf', new Uint8Array(b[0]));
      FS.writeFile('/fonts/tc-more-bold.otf', new Uint8Array(b[1]));
      _ziyou_font_arrived();
      ziyouState.font = 'more';
    })
    .catch(function (e) { console.warn('the larger font is not available (' + e + ')'); });
}

// After the first scene is up: what it does not need comes now.
function ziyouStarted() {
  ziyouState.started = true;
  setTimeout(function () { ziyouLoadSpeech(); ziyouLoadFont(); }, 500);
}
