// Speech off the page's main thread: espeak-ng (speech/espeak-ng.js, GPL-3.0) with its Mandarin data
// synthesises here, and the samples go back to the page, so that no frame waits for a word.
// Messages in: {load: true}, {speak: generation, text}. Out: {ready: rate} or {failed: why},
// {generation, samples} (an Int16Array, handed over, not copied).
let engine = null;

// The engine's data file holds every language; the build keeps only the Mandarin parts (cmn.bin,
// with cmn.json listing where each part sits in the whole) and the rest stays zero.
async function load() {
  const [index, parts] = await Promise.all([
    fetch('speech/cmn.json').then((r) => { if (!r.ok) throw r.status; return r.json(); }),
    fetch('speech/cmn.bin').then((r) => { if (!r.ok) throw r.status; return r.arrayBuffer(); })]);
  const bytes = new Uint8Array(parts), whole = new Uint8Array(index.size);
  let at = 0;
  for (const [from, to] of index.ranges) { whole.set(bytes.subarray(at, at + to - from), from); at += to - from; }
  const m = await import('./speech/espeak-ng.js');
  const made = await m.default({ getPreloadedPackage: () => whole.buffer, locateFile: (p) => 'speech/' + p });
  const w = new made.eSpeakNGWorker();
  w.set_voice('cmn-latn-pinyin');
  w.set_rate(150);
  engine = w;
  return w.get_samplerate ? w.get_samplerate() : 22050;
}

self.onmessage = async (e) => {
  const m = e.data;
  if (m.load) {
    try { self.postMessage({ ready: await load() }); } catch (err) { self.postMessage({ failed: String(err) }); }
    return;
  }
  if (m.speak === undefined || !engine) return;
  const parts = [];
  let n = 0;
  try {
    engine.synthesize(m.text, (samples) => { if (samples && samples.length) { parts.push(samples.slice()); n += samples.length; } return 0; });
  } catch (err) {
    self.postMessage({ generation: m.speak, failed: String(err) });
    return;
  }
  const all = new Int16Array(n);
  let at = 0;
  for (const p of parts) { all.set(p, at); at += p.length; }
  self.postMessage({ generation: m.speak, samples: all }, [all.buffer]);
};
