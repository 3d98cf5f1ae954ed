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

// SDL's WebAudio callbacks call dynCall from inline JavaScript, which this emscripten leaves out of
// the module unless asked (and asking needs a '$' that the build's shell eats): without it every
// audio callback throws and the page is mute. No signature SDL uses has a 64-bit integer.
function dynCall(sig, ptr, args) { return wasmTable.get(ptr).apply(null, args || []); }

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
    // Said only once the share sheet took it, so that a test cannot mistake the asking for the sharing.
    navigator.share({ files: [file] }).then(function () { ziyouState.shared = 'share ' + name; })
      .catch(function (e) { ziyouState.shared = 'not shared'; console.info('not shared: ' + e); });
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

// Speech: espeak-ng in a worker (speech-worker.js) once its Mandarin data is there, so that no frame
// waits for a word; the browser's own voice before that and when it cannot load. A word the worker
// is still making when the game stops speech (a newer generation) is dropped when it comes.
var ziyouSpeech = {
  worker: null,
  ready: false,
  rate: 22050,
  locale: 'zh-TW',
  waiting: {},  // generation -> the text, for the browser's voice if the worker fails it
  init: function (locale) { ziyouSpeech.locale = locale; },
  stop: function () { if (window.speechSynthesis) speechSynthesis.cancel(); },
  browserSays: function (text, locale) {
    if (!window.speechSynthesis) return;
    var u = new SpeechSynthesisUtterance(text);
    u.lang = locale;
    var voice = speechSynthesis.getVoices().find(function (v) { return v.lang.replace('_', '-') === locale; });
    if (voice) u.voice = voice;
    speechSynthesis.speak(u);
  },
  speak: function (generation, text, pinyinText, locale) {
    if (ziyouSpeech.ready) {
      ziyouSpeech.waiting[generation] = text;
      ziyouSpeech.worker.postMessage({ speak: generation, text: pinyinText });
      return;
    }
    ziyouSpeech.browserSays(text, locale);
  },
  arrived: function (m) {
    var text = ziyouSpeech.waiting[m.generation];
    delete ziyouSpeech.waiting[m.generation];
    if (m.failed) { console.warn('espeak-ng failed: ' + m.failed); if (text) ziyouSpeech.browserSays(text, ziyouSpeech.locale); return; }
    var n = m.samples.length;
    if (!n) return;
    var ptr = _malloc(n * 2);
    HEAP16.set(m.samples, ptr >> 1);
    _ziyou_speech_samples(m.generation, ptr, n, ziyouSpeech.rate);
    _free(ptr);
  }
};

function ziyouLoadSpeech() {
  ziyouState.speech = 'loading';
  var w;
  try { w = new Worker('speech-worker.js', { type: 'module' }); } catch (e) {
    ziyouState.speech = 'browser';
    console.warn('espeak-ng is not available (' + e + '); the browser speaks');
    return;
  }
  w.onmessage = function (e) {
    var m = e.data;
    if (m.ready) {
      ziyouSpeech.rate = m.ready;
      ziyouSpeech.worker = w;
      ziyouSpeech.ready = true;
      ziyouState.speech = 'espeak';
      ziyouState.voiceAt = performance.now();
    } else if (m.failed && m.generation === undefined) {
      ziyouState.speech = 'browser';
      console.warn('espeak-ng is not available (' + m.failed + '); the browser speaks');
    } else {
      ziyouSpeech.arrived(m);
    }
  };
  w.onerror = function (e) { ziyouState.speech = 'browser'; console.warn('espeak-ng is not available (' + (e.message || e) + '); the browser speaks'); };
  w.postMessage({ load: true });
}

// Characters beyond the content's (a downloaded quiz bank's): larger cuts of the face and its bold,
// taken into use together, once the first download has come (nothing else brings other text).
function ziyouLoadFont() {
  if (ziyouState.font !== 'first') return;
  ziyouState.font = 'loading';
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
    .catch(function (e) { ziyouState.font = 'first'; console.warn('the larger font is not available (' + e + ')'); });
}

// The learner's face (楷書), cut to the content's characters: fetched when the player first chooses
// it, since it is larger than the whole first screen.
function ziyouLoadKai() {
  fetch('fonts/kai.otf')
    .then(function (r) { if (!r.ok) throw r.status; return r.arrayBuffer(); })
    .then(function (b) {
      FS.writeFile('/fonts/kai.otf', new Uint8Array(b));
      _ziyou_font_arrived();
      ziyouState.kai = 'ready';
    })
    .catch(function (e) { ziyouState.kai = 'failed'; console.warn('the Kai face is not available (' + e + ')'); });
}

// After the first scene is up: what it does not need comes now.
function ziyouStarted() {
  ziyouState.started = true;
  ziyouState.startedAt = performance.now();
  // The voice first: on a slow link it must not wait behind the large font cuts, which only a
  // downloaded bank needs.
  setTimeout(ziyouLoadSpeech, 500);
}
