// The page around the game: turns the address's query into the program's options, shows
// the download's progress, then hands the canvas to the game.
'use strict';
(function () {
  const fill = document.getElementById('fill');
  const status = document.getElementById('status');
  const loading = document.getElementById('loading');
  const canvas = document.getElementById('canvas');

  // Options a page address may set (index.html?scene=FreeMode&seed=3&trace=1). Paths are
  // not among them: the script is fetched from this site, the trace goes to the console.
  const valued = ['scene', 'seed', 'frames', 'seconds', 'notch'];
  const flags = ['dump-tree'];
  const params = new URLSearchParams(location.search);
  const args = [];
  let scriptUrl = null;
  for (const [key, value] of params) {
    if (valued.includes(key)) {
      args.push('--' + key, value);
    } else if (flags.includes(key)) {
      if (value !== '0' && value !== 'false') args.push('--' + key);
    } else if (key === 'trace') {
      if (value !== '0' && value !== 'false') args.push('--trace', '/dev/stdout');
    } else if (key === 'script') {
      const url = new URL(value, location.href);
      if (url.origin !== location.origin) {
        console.error('sugarfall: the script must come from this site: ' + value);
      } else {
        scriptUrl = url.href;
        args.push('--script', '/script.txt');
      }
    } else {
      console.warn('sugarfall: the page option "' + key + '" is unknown and ignored');
    }
  }

  // Progress: the program and the packed files, by the bytes that have arrived.
  const parts = {};
  function progress(name, done, total) {
    parts[name] = { done: done, total: total };
    let d = 0, t = 0;
    for (const k in parts) { d += parts[k].done; t += parts[k].total; }
    const share = t > 0 ? Math.min(1, d / t) : 0;
    fill.style.width = (share * 100).toFixed(1) + '%';
    status.textContent = Math.round(share * 100) + '%';
  }
  function fail(text) {
    status.textContent = '\u26a0';
    console.error('sugarfall: ' + text);
  }

  async function fetchWithProgress(url, name) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status);
    // A compressing host announces fewer bytes than arrive: the share stops at the end.
    const total = Number(response.headers.get('Content-Length')) || 0;
    if (!response.body || !total) return new Uint8Array(await response.arrayBuffer());
    const reader = response.body.getReader();
    const chunks = [];
    let done = 0;
    for (;;) {
      const chunk = await reader.read();
      if (chunk.done) break;
      chunks.push(chunk.value);
      done += chunk.value.length;
      progress(name, Math.min(done, total), total);
    }
    const bytes = new Uint8Array(done);
    let at = 0;
    for (const c of chunks) {
      bytes.set(c, at);
      at += c.length;
    }
    return bytes;
  }

  if (!self.crossOriginIsolated) {
    // Threads need shared memory, which browsers give only to isolated pages.
    fail('this page must be served with the headers Cross-Origin-Opener-Policy: same-origin ' +
         'and Cross-Origin-Embedder-Policy: require-corp (./web serve sends them)');
    return;
  }

  const started = performance.now();
  window.Module = {
    canvas: canvas,
    arguments: args,
    print: (line) => console.log(line),
    printErr: (line) => console.warn(line),
    // The packed files report "Downloading data... (done/total)".
    setStatus: (text) => {
      const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
      if (m) progress('data', Number(m[1]), Number(m[2]));
    },
    instantiateWasm: (imports, receive) => {
      fetchWithProgress('sugarfall.wasm', 'program')
        .then((bytes) => WebAssembly.instantiate(bytes, imports))
        .then((result) => receive(result.instance, result.module))
        .catch((e) => fail('the program could not start: ' + e));
      return {};
    },
    preRun: [],
    // Called by the game after it has drawn its first frame.
    onFirstFrame: () => {
      window.sugarfallFirstFrameMs = performance.now() - started;
      loading.classList.add('done');
      canvas.focus();
    },
    onAbort: (what) => fail('the game stopped: ' + what),
  };
  progress('program', 0, 1);
  progress('data', 0, 1);

  function load(src) {
    return new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = src;
      s.onload = resolve;
      s.onerror = () => reject(new Error(src + ' did not load'));
      document.body.appendChild(s);
    });
  }

  (async () => {
    if (scriptUrl) {
      const response = await fetch(scriptUrl);
      if (!response.ok) throw new Error('the script ' + scriptUrl + ': ' + response.status);
      const text = await response.text();
      Module.preRun.push(() => FS.writeFile('/script.txt', text));
    }
    await load('sugarfall-data.js');
    await load('sugarfall.js');
  })().catch((e) => fail(String(e.message || e)));
})();
