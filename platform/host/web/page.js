// The page around the game: turns the address's query into the program's options, makes
// the page cross-origin isolated (tools/web/serve.mjs's headers, or the service worker's),
// downloads the program and the packed files side by side with one loading bar while the
// program compiles, then hands the canvas to the game. Where the game cannot start it
// says why, in the browser's language.
'use strict';
(function () {
  const fill = document.getElementById('fill');
  const status = document.getElementById('status');
  const loading = document.getElementById('loading');
  const canvas = document.getElementById('canvas');
  const bar = document.getElementById('bar');

  // Options a page address may set (index.html?scene=FreeMode&seed=3&trace=1). Paths are
  // not among them: the script and a recording to play (replay=) are fetched from this
  // site, the trace goes to the console.
  const valued = ['scene', 'seed', 'frames', 'seconds', 'notch', 'today', 'daily'];
  const flags = ['dump-tree'];
  const params = new URLSearchParams(location.search);
  const args = [];
  let scriptUrl = null;
  let replayUrl = null;
  // The score server finished games go to: the address's leaderboard= option, else the
  // page's own setting (<meta name="sugarfall-leaderboard" content="https://...">, set where
  // the site is deployed). Only a scheme, a host and a port: nothing a path or a query could
  // carry into the requests.
  let leaderboard = null;
  for (const [key, value] of params) {
    if (valued.includes(key)) {
      args.push('--' + key, value);
    } else if (flags.includes(key)) {
      if (value !== '0' && value !== 'false') args.push('--' + key);
    } else if (key === 'trace') {
      if (value !== '0' && value !== 'false') args.push('--trace', '/dev/stdout');
    } else if (key === 'replay') {
      const url = new URL(value, location.href);
      if (url.origin !== location.origin) {
        console.error('sugarfall: the recording must come from this site: ' + value);
      } else {
        replayUrl = url.href;
        args.push('--replay', '/replay.json');
      }
    } else if (key === 'leaderboard') {
      leaderboard = value;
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

  if (leaderboard === null) {
    const setting = document.querySelector('meta[name="sugarfall-leaderboard"]');
    leaderboard = setting ? setting.getAttribute('content') || '' : '';
  }
  if (leaderboard) {
    if (/^https?:\/\/[A-Za-z0-9.-]+(:[0-9]{1,5})?\/?$/.test(leaderboard)) {
      args.push('--leaderboard', leaderboard);
    } else {
      console.error('sugarfall: the leaderboard address is not http(s)://HOST[:PORT]: ' +
                    leaderboard);
    }
  }

  // A link to a game (the daily result card's "Copy link"): the address's fragment, which
  // the browser never sends to a server, carries #daily=2027-01-03 (that day's daily game)
  // or #game=... (a recording, deflate-raw compressed, in base64url, played back). A
  // fragment that cannot be read is refused with one line, and the game starts without it.
  const LINK_LIMIT = 2 * 1024 * 1024;  // a recording's own cap
  let linkedGame = null;  // a promise of the recording's text
  let linkRefused = null;
  if (location.hash.length > 1) {
    const fragment = new URLSearchParams(location.hash.slice(1));
    const daily = fragment.get('daily');
    const game = fragment.get('game');
    if (game !== null) {
      linkedGame = readLinkedGame(game);
    } else if (daily !== null) {
      if (isDate(daily)) args.push('--daily', daily);
      else linkRefused = 'its date "' + daily.slice(0, 20) + '" is not a day (YYYY-MM-DD)';
    } else {
      linkRefused = 'it asks for neither a daily game nor a recorded one';
    }
  }
  function isDate(text) {
    if (!/^\d{4}-\d{2}-\d{2}$/.test(text)) return false;
    const d = new Date(text + 'T00:00:00Z');
    return !isNaN(d) && d.toISOString().slice(0, 10) === text;
  }
  async function readLinkedGame(data) {
    if (!/^[A-Za-z0-9_-]+$/.test(data)) throw new Error('its game is not written as a link writes one');
    if (data.length > LINK_LIMIT) throw new Error('its game is too large');
    let bytes;
    try {
      const binary = atob(data.replace(/-/g, '+').replace(/_/g, '/'));
      bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    } catch {
      throw new Error('its game is cut short');
    }
    const chunks = [];
    let total = 0;
    try {
      const reader = new Blob([bytes]).stream()
        .pipeThrough(new DecompressionStream('deflate-raw')).getReader();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        total += value.length;
        if (total > LINK_LIMIT) {
          reader.cancel();
          throw new RangeError('its game is too large');
        }
        chunks.push(value);
      }
    } catch (e) {
      throw e instanceof RangeError ? e : new Error('its game is damaged');
    }
    const whole = new Uint8Array(total);
    let at = 0;
    for (const c of chunks) {
      whole.set(c, at);
      at += c.length;
    }
    let text, doc;
    try {
      text = new TextDecoder('utf-8', { fatal: true }).decode(whole);
      doc = JSON.parse(text);
    } catch {
      throw new Error('its game is damaged');
    }
    if (!doc || doc.format !== 'sugarfall-recording') throw new Error('it holds no game');
    if (doc.version !== 1) throw new Error('its game is of another version');
    return text;
  }
  // What goes to the clipboard (the share line, a link); the last copy stays readable on
  // the page for checks.
  function copy(text) {
    window.sugarfallLastCopy = text;
    const fallback = () => {
      const area = document.createElement('textarea');
      area.value = text;
      area.style.position = 'fixed';
      area.style.opacity = '0';
      document.body.appendChild(area);
      area.select();
      try {
        document.execCommand('copy');
      } catch {}
      area.remove();
    };
    if (navigator.clipboard && navigator.clipboard.writeText)
      navigator.clipboard.writeText(text).catch(fallback);
    else fallback();
  }
  // The address that plays this recording back: this page's, with the game in its fragment.
  async function linkTo(recording) {
    const stream = new Blob([new TextEncoder().encode(recording)]).stream()
      .pipeThrough(new CompressionStream('deflate-raw'));
    const bytes = new Uint8Array(await new Response(stream).arrayBuffer());
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    const data = btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    return location.origin + location.pathname + '#game=' + data;
  }
  // One line on the page (and the console) that says the link was refused.
  function refuseLink(reason) {
    console.error('sugarfall: the link is refused: ' + reason);
    const notice = document.createElement('div');
    notice.id = 'link-notice';
    notice.setAttribute('role', 'alert');
    notice.textContent = '\u26a0 ' + say('web.bad_link');
    notice.style.cssText = 'position:fixed;left:50%;top:max(12px,env(safe-area-inset-top));' +
      'transform:translateX(-50%);max-width:90vw;padding:10px 16px;border-radius:12px;' +
      'background:#4a2d36;color:#fff;font:16px/1.35 sans-serif;z-index:10;text-align:center';
    document.body.appendChild(notice);
    const gone = () => notice.remove();
    setTimeout(gone, 10000);
    addEventListener('pointerdown', gone, { once: true });
  }

  // The build's record (written into index.html by tools/web/pack_site.mjs): each file's
  // hashed name and size, and the page's texts in every language.
  const site = self.sugarfallSite || { files: {}, bytes: {}, texts: {} };
  const fileUrl = (name) => site.files[name] || name;

  // The page's words in the browser's language where the game has it, else English.
  function say(key) {
    const texts = site.texts || {};
    for (const lang of navigator.languages || [navigator.language || 'en']) {
      const l = String(lang);
      const traditional = /^zh-(TW|HK|MO|Hant)/i.test(l);
      for (const code of [traditional ? 'zh-TW' : l, l.split('-')[0]]) {
        if (texts[code] && texts[code][key]) return texts[code][key];
      }
    }
    return (texts.en && texts.en[key]) || key;
  }

  // One bar from navigation to the menu, never going back: the downloads (by the bytes
  // the build says each file has) fill the first 70 %, the compile of the program and its
  // start the next 10 %; the game's own preparation fills the rest on its loading screen,
  // from where this bar stopped (Module.loadedShare).
  const DOWNLOAD = 0.7, STARTED = 0.8;
  const totals = site.bytes || {};
  const arrived = {};
  let shown = 0;
  let compiled = false;
  function progress() {
    let d = 0, t = 0;
    for (const k in totals) {
      t += totals[k];
      d += Math.min(arrived[k] || 0, totals[k]);
    }
    let share = t > 0 ? DOWNLOAD * d / t : 0;
    if (compiled) share = Math.max(share, STARTED);
    shown = Math.max(shown, Math.min(share, STARTED));
    fill.style.width = (shown * 100).toFixed(1) + '%';
    status.textContent = Math.round(shown * 100) + '%';
    bar.setAttribute('aria-valuenow', String(Math.round(shown * 100)));
  }
  function fail(key, detail) {
    status.textContent = '\u26a0 ' + say(key);
    status.classList.add('failed');
    if (detail) console.error('sugarfall: ' + detail);
  }

  // A body read as it arrives, counted against the file's known size.
  function counted(response, name) {
    if (!response.ok) throw new Error(name + ': ' + response.status);
    if (!response.body) return response;
    const reader = response.body.getReader();
    const stream = new ReadableStream({
      async pull(controller) {
        const chunk = await reader.read();
        if (chunk.done) {
          controller.close();
          return;
        }
        arrived[name] = (arrived[name] || 0) + chunk.value.length;
        progress();
        controller.enqueue(chunk.value);
      },
      cancel(reason) { return reader.cancel(reason); },
    });
    return new Response(stream, { headers: response.headers });
  }
  function download(name) {
    return fetch(fileUrl(name)).then((r) => counted(r, name));
  }

  function load(src) {
    return new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = src;
      s.onload = resolve;
      s.onerror = () => reject(new Error(src + ' did not load'));
      document.body.appendChild(s);
    });
  }

  // The service worker keeps the site for offline play and, on a host that sends no
  // isolation headers, adds them; the first visit there reloads once it has taken over.
  const RELOADED = 'sugarfall-isolation-reload';
  async function register() {
    if (!('serviceWorker' in navigator) || !self.isSecureContext) return null;
    try {
      return await navigator.serviceWorker.register('sw.js', { scope: './' });
    } catch (e) {
      console.warn('sugarfall: no offline play: the service worker did not register: ' + e);
      return null;
    }
  }
  async function isolate() {
    if (self.crossOriginIsolated) {
      sessionStorage.removeItem(RELOADED);
      return true;
    }
    const registration = await register();
    if (registration && !sessionStorage.getItem(RELOADED)) {
      if (!navigator.serviceWorker.controller) {
        await new Promise((resolve) => {
          navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true });
          setTimeout(resolve, 10000);  // a worker that never activates: say so below
        });
      }
      if (navigator.serviceWorker.controller) {
        sessionStorage.setItem(RELOADED, '1');
        location.reload();
        return false;
      }
    }
    sessionStorage.removeItem(RELOADED);
    // Threads need shared memory, which browsers give only to isolated pages.
    fail('web.no_shared_memory', 'this page is not cross-origin isolated: serve it with ' +
         'Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy: require-corp, ' +
         'or from a secure origin where its service worker can add them');
    return false;
  }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('web.no_wasm', 'this browser has no WebAssembly');
    return;
  }

  const started = performance.now();
  let wasmModule = null;
  window.Module = {
    canvas: canvas,
    arguments: args,
    phone: window.sugarfallPhone,
    print: (line) => console.log(line),
    printErr: (line) => {
      // A linked game the program itself refuses: the page says so in one line.
      if (line.startsWith('sugarfall: the recording /link.json is refused: '))
        fail('web.bad_link', 'the link is refused: ' + line.slice(48));
      else console.warn(line);
    },
    locateFile: (path) => fileUrl(path),
    setStatus: () => {},
    // The program was compiled while the packed files arrived.
    instantiateWasm: (imports, receive) => {
      wasmModule.then((module) => WebAssembly.instantiate(module, imports).then((instance) => {
        receive(instance, module);
      })).catch((e) => fail('web.stopped', 'the program could not start: ' + e));
      return {};
    },
    preRun: [],
    // Called by the game after it has drawn its first frame.
    onFirstFrame: () => {
      window.sugarfallFirstFrameMs = performance.now() - started;
      window.sugarfallFirstFrameAt = performance.now();  // since the navigation began
      loading.classList.add('done');
      // Faded out, the cover is gone for assistive technology too.
      loading.setAttribute('aria-hidden', 'true');
      canvas.focus();
      // Cached for offline play once the game is up, from what the browser already has.
      register();
    },
    onAbort: (what) => fail('web.stopped', 'the game stopped: ' + what),
    // The game's copies, and the daily card's "Copy link".
    copyText: copy,
    shareLink: (recording) => {
      linkTo(recording).then(copy)
        .catch((e) => console.warn('sugarfall: no link could be made: ' + e));
    },
    loadedShare: STARTED,
    // The game asks for a package of ICU's data its build leaves out (web_host.cpp); it
    // takes the bytes, or the reason they did not come, once a frame.
    wantBreakData: () => fetchBreakData(),
    takeBreakData: () => {
      const r = breakDataArrived;
      breakDataArrived = null;
      return r;
    },
    // Likewise a face the first download leaves out (the CJK ones), by its file name: the
    // game takes each as { name, bytes } or { name, error } once it is here.
    wantFace: (name) => fetchFace(name),
    takeFace: () => facesArrived.shift() || null,
  };
  progress();

  // The Chinese and Japanese dictionary of ICU's data (1.6 MB compressed, only Japanese
  // phrase breaking reads it) is not part of the first visit: fetched when the game first
  // breaks a Japanese line, and at once, beside the program, for a browser that speaks
  // Japanese.
  let breakDataFetch = null;
  let breakDataArrived = null;
  function fetchBreakData() {
    if (breakDataFetch) return;
    breakDataFetch = fetch(fileUrl('cjdict.dat')).then(async (response) => {
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      breakDataArrived = new Uint8Array(await response.arrayBuffer());
    }).catch((e) => {
      breakDataArrived = String(e.message || e);
      console.warn('sugarfall: the Japanese dictionary did not come: ' + breakDataArrived);
    });
  }
  // The faces come one by one as the game asks. Each is kept in this build's cache as it
  // arrives, so a later visit offline has it even when the service worker was not yet in
  // charge of this page when it came.
  const facesAsked = new Set();
  const facesArrived = [];
  function fetchFace(name) {
    if (facesAsked.has(name)) return;
    facesAsked.add(name);
    const url = site.files[name];
    if (!url) {
      facesArrived.push({ name, error: 'this build has no such face' });
      return;
    }
    fetch(url).then(async (response) => {
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      if (self.caches && site.build) {
        const copy = response.clone();
        caches.open('sugarfall-' + site.build).then((c) => c.put(url, copy)).catch(() => {});
      }
      facesArrived.push({ name, bytes: new Uint8Array(await response.arrayBuffer()) });
    }).catch((e) => {
      facesArrived.push({ name, error: String(e.message || e) });
      console.warn('sugarfall: the face ' + name + ' did not come: ' + (e.message || e));
    });
  }
  const speaksJapanese = (navigator.languages || [navigator.language || '']).some((l) =>
    /^ja\b/i.test(String(l)));

  (async () => {
    if (!(await isolate())) return;
    if (speaksJapanese) fetchBreakData();
    // The program compiles as it downloads, beside the packed files and the scripts.
    const compile = download('sugarfall.wasm').then(async (response) => {
      const streamed = new Response(response.body, { headers: { 'Content-Type': 'application/wasm' } });
      return WebAssembly.compileStreaming ? WebAssembly.compileStreaming(streamed)
                                          : WebAssembly.compile(await streamed.arrayBuffer());
    });
    wasmModule = compile.then((module) => {
      compiled = true;
      progress();
      return module;
    });
    const data = download('sugarfall.data').then((r) => r.arrayBuffer());
    const scripts = ['sugarfall-data.js', 'sugarfall.js', 'sugarfall.worker.js'].map((name) =>
      download(name).then((r) => r.arrayBuffer()));
    let script = null;
    if (scriptUrl) {
      const response = await fetch(scriptUrl);
      if (!response.ok) throw new Error('the script ' + scriptUrl + ': ' + response.status);
      script = await response.text();
      Module.preRun.push(() => FS.writeFile('/script.txt', script));
    }
    if (linkedGame) {
      try {
        const recording = await linkedGame;
        args.push('--replay', '/link.json');
        Module.preRun.push(() => FS.writeFile('/link.json', recording));
      } catch (e) {
        linkRefused = e.message;
      }
    }
    if (linkRefused) refuseLink(linkRefused);
    if (replayUrl) {
      const response = await fetch(replayUrl);
      if (!response.ok) throw new Error('the recording ' + replayUrl + ': ' + response.status);
      const recording = await response.text();
      Module.preRun.push(() => FS.writeFile('/replay.json', recording));
    }
    const packed = await data;
    // The packed files' loader takes the bytes already here instead of fetching them again.
    Module.getPreloadedPackage = () => packed;
    await Promise.all(scripts);  // in the browser's cache now: the tags below load at once
    await load(fileUrl('sugarfall-data.js'));
    await load(fileUrl('sugarfall.js'));
  })().catch((e) => fail('web.stopped', String(e.message || e)));
})();
