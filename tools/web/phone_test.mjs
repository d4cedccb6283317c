// The browser build on an emulated phone (390x844 CSS pixels at scale 3, touch, with a
// notch and a home bar): the insets reach the game; a new player types a name through the
// page's input element, by keys, as text an input method or an on-screen keyboard sends,
// and in composition; a free game played by taps in portrait and in landscape; the app is
// installable; the CJK faces come only when the language or a typed character needs one,
// and stay for offline play; after a first visit the game plays offline and keeps its saves; an update to
// the next build keeps them too; the site plays from a plain static server that sends no
// isolation headers; and the server's compressed answers and caching.
// usage: node phone_test.mjs SITE_DIR [SHOTS_DIR]   (CHROMIUM names another browser binary)
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';
import { startServer } from './serve.mjs';
import { findChromium, holdSoundUntilGesture, launchChromium } from './browser.mjs';

const [site, shotsArg] = process.argv.slice(2);
if (!site) {
  console.error('usage: node phone_test.mjs SITE_DIR [SHOTS_DIR]');
  process.exit(2);
}
const shots = shotsArg || join(site, '..');

let failures = 0;
let passes = 0;
function check(ok, what, detail = '') {
  if (ok) {
    passes++;
    console.log(`  ok    ${what}`);
  } else {
    failures++;
    console.log(`  FAIL  ${what}${detail ? ': ' + detail : ''}`);
  }
}

const PORTRAIT = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const LANDSCAPE = { ...PORTRAIT, width: 844, height: 390, isLandscape: true };
const INSETS_PORTRAIT = { top: 47, bottom: 34, left: 0, right: 0 };
const INSETS_LANDSCAPE = { top: 0, bottom: 21, left: 47, right: 47 };
const PHONE_AGENT = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 ' +
  '(KHTML, like Gecko) Chrome/156.0.0.0 Mobile Safari/537.36';

// A page that collects the game's trace lines and the page's errors.
class Phone {
  constructor(page, cdp) {
    this.page = page;
    this.cdp = cdp;
    this.events = [];
    this.errors = [];
    page.on('console', (msg) => {
      const text = msg.text();
      if (process.env.SMOKE_VERBOSE) console.log(`  [${msg.type()}] ${text}`);
      if (text.startsWith('{')) {
        try {
          this.events.push(JSON.parse(text));
        } catch {}
      } else if (msg.type() === 'error' && !/Failed to load resource/.test(text)) {
        this.errors.push(text);
      }
    });
    page.on('pageerror', (e) => this.errors.push(String(e)));
  }
  static async open(context, viewport = PORTRAIT, insets = INSETS_PORTRAIT) {
    const page = await context.newPage();
    await page.setUserAgent(PHONE_AGENT);
    await page.setViewport(viewport);
    await holdSoundUntilGesture(page);
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets });
    return new Phone(page, cdp);
  }
  async turn(viewport, insets) {
    await this.page.setViewport(viewport);
    await this.cdp.send('Emulation.setSafeAreaInsetsOverride', { insets });
  }
  async go(url) {
    this.events = [];
    await this.page.goto(url, { waitUntil: 'load' });
  }
  // Waits until `done(events)` holds, the page fails, or the time is up; true if it held.
  async until(done, seconds) {
    const deadline = Date.now() + seconds * 1000;
    while (Date.now() < deadline && this.errors.length === 0) {
      if (done(this.events)) return true;
      await new Promise((r) => setTimeout(r, 100));
    }
    return done(this.events);
  }
  last(name) {
    return this.events.filter((e) => e.event === name).pop();
  }
  async shot(name) {
    await this.page.screenshot({ path: join(shots, name) });
  }
}

// Taps on the jar, one candy at each x: a tap before the next candy is ready drops nothing,
// so each one is tapped again until the trace shows its drop (a few tries at most).
// Resolves with the drops the trace saw.
async function dropByTouch(phone, xs, y) {
  const drops = () => phone.events.filter((e) => e.event === 'drop').length;
  const before = drops();
  for (const x of xs) {
    const n = drops();
    for (let attempt = 0; attempt < 8 && drops() === n; attempt++) {
      await phone.page.touchscreen.tap(x, y);
      await phone.until(() => drops() > n, 1);
    }
  }
  return phone.events.filter((e) => e.event === 'drop').slice(before);
}

// Drops candies in the middle of the jar until one scores; resolves with that score event
// (it carries the best score the game holds), or undefined.
async function firstScore(phone, y) {
  for (let i = 0; i < 12 && !phone.last('score'); i++) await dropByTouch(phone, [195], y);
  await phone.until((ev) => ev.some((e) => e.event === 'score'), 10);
  return phone.events.find((e) => e.event === 'score');
}

// The HUD's pieces a hudLayout trace event puts outside its safe area (pixels, a pixel of
// slack for rounding).
function outsideSafeArea(hud) {
  if (!hud) return [];
  return hud.pieces.filter((p) => p.x < hud.safeX - 1 || p.y < hud.safeY - 1 ||
    p.x + p.width > hud.safeX + hud.safeWidth + 1 || p.y + p.height > hud.safeY + hud.safeHeight + 1);
}

// Taps the new player's name field (in the middle of the card, 97 CSS pixels under the
// screen's middle; tapped again while the panel is still on its way up) until the page's
// input element has the focus; true if it came.
async function focusNameField(phone) {
  for (let attempt = 0; attempt < 10; attempt++) {
    await phone.page.touchscreen.tap(195, 457);
    const typing = await phone.page.waitForFunction(() => {
      const el = document.activeElement;
      return el && el.id === 'typing' && el.getBoundingClientRect().width > 100 ? true : null;
    }, { timeout: 500 }).then(() => true, () => false);
    if (typing) {
      await nextFrames(phone.page);
      return true;
    }
  }
  return false;
}

// Empties the name field: the field reads one press of a key a frame, as a finger types,
// so one Backspace a frame.
async function clearNameField(phone) {
  await phone.page.keyboard.press('End');
  await nextFrames(phone.page);
  for (let i = 0; i < 20; i++) {
    await phone.page.keyboard.press('Backspace');
    await nextFrames(phone.page);
  }
}

// Resolves after the page has drawn two more frames: the game has taken what came before.
function nextFrames(page) {
  return page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    request(url, { headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject).end();
  });
}

const work = await mkdtemp(join(tmpdir(), 'sugarfall-phone-'));
const record = JSON.parse(await readFile(join(site, 'site.json'), 'utf8'));
// The next build: the same game under another build's service worker and page.
const nextSite = join(work, 'next-site');
await cp(site, nextSite, { recursive: true });
for (const name of ['sw.js', 'index.html']) {
  const path = join(nextSite, name);
  const text = (await readFile(path, 'utf8')).split(record.build).join(record.build.split('').reverse().join(''));
  await writeFile(path, text + `\n<!-- the next build -->\n`);
  await rm(path + '.br', { force: true });
  await rm(path + '.gz', { force: true });
}

const isolated = await startServer(site, 0);
const browser = await launchChromium(findChromium(), join(work, 'profile'));
try {
  console.log('phone test: the notch, the name typed through the page, a game by touch');
  {
    const context = await browser.createBrowserContext();
    const phone = await Phone.open(context);
    const asked = [];
    phone.page.on('request', (r) => asked.push(r.url()));
    await phone.go(`${isolated.url}index.html?trace=1`);
    const panel = await phone.until((ev) => ev.some((e) => e.event === 'loading' && e.progress === 1), 60);
    check(panel && phone.errors.length === 0, 'the game loads on the phone', phone.errors.join(' | '));
    const insets = phone.last('insets');
    check(insets && insets.top === 141 && insets.bottom === 102 && insets.left === 0,
      'the notch and the home bar reach the game as its safe area', JSON.stringify(insets));
    const loading = phone.events.filter((e) => e.event === 'loading').map((e) => e.progress);
    check(loading.length > 0 && loading[0] >= 0.79 && loading.every((p, i) => i === 0 || p >= loading[i - 1]),
      "the game's loading bar goes on from the page's and never back", JSON.stringify(loading));
    await new Promise((r) => setTimeout(r, 800));  // the panel's rise, for the picture
    await phone.shot('phone-name.png');
    const facesBeforeTyping = asked.filter((u) => /\.otf$/.test(u));
    check(panel && facesBeforeTyping.length === 0 && !phone.events.some((e) => e.event === 'fontFace'),
      "an English player's first visit downloads no CJK face", facesBeforeTyping.join(' '));

    // The name field: in the middle of the card, 97 CSS pixels under the screen's middle
    // (tapped again while the panel is still on its way up).
    let typing = false;
    for (let attempt = 0; attempt < 10 && !typing; attempt++) {
      await phone.page.touchscreen.tap(195, 457);
      typing = await phone.page.waitForFunction(() => {
        const el = document.activeElement;
        return el && el.id === 'typing' && el.getBoundingClientRect().width > 100 ? true : null;
      }, { timeout: 500 }).then(() => true, () => false);
    }
    await nextFrames(phone.page);
    const box = await phone.page.evaluate(() => {
      const r = document.getElementById('typing')?.getBoundingClientRect();
      return r ? { x: r.x, y: r.y, w: r.width, h: r.height } : null;
    });
    check(typing && box && box.x < 195 && box.x + box.w > 195 && box.y < 457 && box.y + box.h > 457,
      'a tap on the name field focuses an input element laid over it', JSON.stringify(box));
    // The field reads one press of a key a frame, as a finger types: one Backspace a frame.
    await phone.page.keyboard.press('End');
    await nextFrames(phone.page);
    for (let i = 0; i < 20; i++) {
      await phone.page.keyboard.press('Backspace');
      await nextFrames(phone.page);
    }
    await phone.page.keyboard.type('Ana L');              // key presses
    await phone.page.keyboard.sendCharacter('í');         // text without a key (a keyboard's)
    await phone.page.keyboard.type('a ');
    await phone.cdp.send('Input.imeSetComposition', { text: '中', selectionStart: 1, selectionEnd: 1 });
    await phone.cdp.send('Input.insertText', { text: '中文' });  // the input method's result
    await phone.page.keyboard.sendCharacter(' Юля 7');
    await nextFrames(phone.page);
    // An Android keyboard's Backspace: a key 229 that says nothing, then beforeinput's
    // deleteContentBackward on the empty element. Then a real Backspace key, which must
    // still take one character, not two.
    await phone.page.evaluate(() => {
      const el = document.getElementById('typing');
      const key = (type) => {
        const e = new KeyboardEvent(type, { key: 'Unidentified', bubbles: true, cancelable: true });
        Object.defineProperty(e, 'keyCode', { get: () => 229 });
        el.dispatchEvent(e);
      };
      key('keydown');
      el.dispatchEvent(new InputEvent('beforeinput', {
        inputType: 'deleteContentBackward', bubbles: true, cancelable: true,
      }));
      key('keyup');
    });
    await nextFrames(phone.page);
    await phone.page.keyboard.sendCharacter('8');
    await nextFrames(phone.page);
    await phone.page.keyboard.press('Backspace');
    await nextFrames(phone.page);
    await phone.page.keyboard.sendCharacter('9');
    await nextFrames(phone.page);
    await phone.shot('phone-name-typed.png');
    await phone.page.keyboard.press('Enter');
    const named = await phone.until((ev) => ev.some((e) => e.event === 'name'), 10);
    const name = phone.last('name');
    check(named && name.name === 'Ana Lía 中文 Юля 9',
      "every character typed arrives, in any script, and an Android keyboard's Backspace too",
      JSON.stringify(name));
    const left = await phone.page.evaluate(() => document.activeElement?.id !== 'typing');
    check(left, 'the input element lets go of the focus when the name is stored');
    await phone.until((ev) => ev.some((e) => e.event === 'scene' && e.name === 'MainMenu'), 20);

    // A free game by touch, portrait; the screen stays awake while it runs.
    await phone.go(`${isolated.url}index.html?scene=FreeMode&seed=7&trace=1`);
    await phone.until((ev) => ev.some((e) => e.event === 'stock'), 60);
    const drops = await dropByTouch(phone, [120, 270, 195, 150, 240, 195, 110, 280], 500);
    // Taps spread over the jar need not bring two equal candies together with every deal;
    // a pile in the middle does soon.
    const merged = () => phone.events.some((e) => e.event === 'merge');
    for (let i = 0; i < 12 && !merged(); i++) {
      drops.push(...await dropByTouch(phone, [195], 500));
      await phone.until(merged, 2);
    }
    check(drops.length >= 7 && merged(),
      'a free game plays by taps in portrait', `${drops.length} drops, ` +
      `${phone.events.filter((e) => e.event === 'merge').length} merges`);
    const upright = phone.last('hudLayout');
    check(upright && upright.arrangement === 'upright' && upright.safeY === 102 &&
          upright.safeHeight === 2532 - 141 - 102 && upright.pieces.length >= 6 &&
          outsideSafeArea(upright).length === 0,
      'held up, the HUD is above and below the jar, clear of the notch and the home bar',
      JSON.stringify(upright));
    const awake = phone.last('keepAwake');
    const locked = await phone.page.evaluate(() => window.sugarfallPhone.awake);
    check(awake && awake.on && locked, 'the screen is kept awake while the game runs',
      JSON.stringify({ awake, locked }));
    await phone.shot('phone-portrait.png');

    // Turned: the notch moves to the side, the jar and the HUD fit again.
    await phone.turn(LANDSCAPE, INSETS_LANDSCAPE);
    await phone.until((ev) => {
      const i = ev.filter((e) => e.event === 'insets').pop();
      return i && i.left === 141;
    }, 10);
    const side = phone.last('insets');
    check(side && side.left === 141 && side.right === 141 && side.top === 0,
      'a turn moves the safe area with the notch', JSON.stringify(side));
    // The HUD stands beside the jar there, each piece inside what the insets leave. The
    // frame of the turn itself may still lay it out against the old width: the layout
    // looked at is the one after the insets came.
    await phone.until((ev) => {
      const h = ev.filter((e) => e.event === 'hudLayout').pop();
      return h && h.arrangement === 'beside' && h.safeX === 141;
    }, 10);
    const hud = phone.last('hudLayout');
    const safeOk = hud && hud.safeX === 141 && hud.safeWidth === 2532 - 282 && hud.safeY === 63 &&
      hud.safeHeight === 1170 - 63;
    const outside = outsideSafeArea(hud);
    check(hud && hud.arrangement === 'beside' && safeOk && hud.pieces.length >= 6 && outside.length === 0,
      'turned, the HUD stands beside the jar, clear of the notch and the home bar',
      JSON.stringify({ hud, outside }));
    await nextFrames(phone.page);
    const sideways = await dropByTouch(phone, [380, 460, 422], 200);
    check(sideways.length >= 2, 'the game plays by taps in landscape', `${sideways.length} drops`);
    await phone.shot('phone-landscape.png');
    check(phone.errors.length === 0, 'the phone page runs without errors', phone.errors.join(' | '));
    check(asked.length > 5 && !asked.some((u) => /cjdict/.test(u)),
      "an English player's visits never fetch the Japanese dictionary", asked.filter((u) => /cjdict/.test(u)).join(' '));
    await context.close();
  }

  console.log('phone test: the words where the game cannot start or keep the saves');
  {
    const context = await browser.createBrowserContext();
    // A browser without WebAssembly, whose player reads French: the page says why, in French.
    const page = await context.newPage();
    await page.evaluateOnNewDocument(() => {
      delete globalThis.WebAssembly;
      Object.defineProperty(navigator, 'languages', { get: () => ['fr-FR', 'fr'] });
    });
    await page.goto(`${isolated.url}index.html`, { waitUntil: 'load' });
    const failed = await page.waitForFunction(
      () => document.getElementById('status').classList.contains('failed'), { timeout: 20000 })
      .then(() => true, () => false);
    const { shown, expected } = await page.evaluate(() => ({
      shown: document.getElementById('status').textContent,
      expected: '\u26a0 ' + self.sugarfallSite.texts.fr['web.no_wasm'],
    }));
    check(failed && shown === expected && /WebAssembly/.test(shown),
      "without WebAssembly the page says why, in the player's language", shown);
    await page.screenshot({ path: join(shots, 'phone-no-wasm.png') });
    await page.close();

    // A browser that refuses the site its storage: the game plays, and says that it will not
    // keep the progress.
    const phone = await Phone.open(context);
    await phone.page.evaluateOnNewDocument(() => {
      IDBFactory.prototype.open = function () {
        throw new DOMException('The user denied permission to access the database.', 'SecurityError');
      };
    });
    await phone.go(`${isolated.url}index.html?trace=1`);
    const noticed = await phone.until((ev) => ev.some((e) => e.event === 'savesNotice'), 60);
    const notice = phone.last('savesNotice');
    const loaded = await phone.until((ev) => ev.some((e) => e.event === 'loading' && e.progress === 1), 60);
    check(noticed && notice.why === 'refused' && loaded && phone.errors.length === 0,
      'with its storage refused the game starts and says it will not keep the progress',
      JSON.stringify({ notice, loaded, errors: phone.errors }));
    await phone.shot('phone-saves-refused.png');
    await phone.page.close();

    // A Japanese player's browser fetches ICU's Japanese dictionary, which the game takes in;
    // nobody else's does (the first section's English visit never asked for it).
    const japanese = await Phone.open(context);
    await japanese.page.evaluateOnNewDocument(() => {
      Object.defineProperty(navigator, 'languages', { get: () => ['ja-JP', 'ja'] });
    });
    await japanese.go(`${isolated.url}index.html?trace=1`);
    const added = await japanese.until((ev) => ev.some((e) => e.event === 'breakData' &&
      e.state !== 'wanted'), 60);
    const data = japanese.events.filter((e) => e.event === 'breakData');
    check(added && data.some((e) => e.state === 'added' && e.bytes > 1000000) &&
          !data.some((e) => e.state === 'failed' || e.state === 'refused'),
      'a Japanese player gets the Japanese dictionary', JSON.stringify(data));
    await japanese.shot('phone-japanese.png');
    await context.close();
  }

  console.log('phone test: the CJK faces come when they are needed, and stay for offline play');
  {
    const server = await startServer(site, 0);
    const context = await browser.createBrowserContext();
    const phone = await Phone.open(context);
    const asked = [];
    phone.page.on('request', (r) => asked.push(r.url()));
    await phone.go(`${server.url}index.html?trace=1`);
    await phone.until((ev) => ev.some((e) => e.event === 'loading' && e.progress === 1), 60);
    // A name with a character outside every face the build cuts for the game's texts: the
    // piece of the larger face that has it is fetched, and the name draws with it.
    const typing = await focusNameField(phone);
    await clearNameField(phone);
    await phone.page.keyboard.sendCharacter('Mei \u946b');
    const piece = await phone.until((ev) => ev.some((e) => e.event === 'fontFace' &&
      /^cjk-more-9400/.test(e.file) && e.state !== 'wanted'), 30);
    const pieceEvents = phone.events.filter((e) => e.event === 'fontFace');
    check(typing && piece && pieceEvents.some((e) => /^cjk-more-9400/.test(e.file) && e.state === 'added'),
      'a typed character outside the loaded faces fetches the face that has it', JSON.stringify(pieceEvents));
    await nextFrames(phone.page);
    await phone.shot('phone-face-typed.png');
    await phone.page.keyboard.press('Enter');
    await phone.until((ev) => ev.some((e) => e.event === 'name'), 10);
    check(phone.last('name')?.name === 'Mei \u946b', 'the name keeps it', JSON.stringify(phone.last('name')));
    await phone.until((ev) => ev.some((e) => e.event === 'scene' && e.name === 'MainMenu'), 20);

    // Japanese from the settings, through the page's mirror of the controls.
    const press = async (label) => {
      const found = await phone.page.waitForFunction((source) => {
        const l = new RegExp(source);
        const b = Array.from(document.querySelectorAll('#controls button'))
          .find((x) => l.test(x.getAttribute('aria-label') || ''));
        if (b) b.click();
        return !!b;
      }, { timeout: 10000 }, label.source).then(() => true, () => false);
      await nextFrames(phone.page);
      return found;
    };
    const labels = () => phone.page.evaluate(() => Array.from(document.querySelectorAll('#controls button'))
      .map((b) => b.getAttribute('aria-label')));
    const opened = await press(/^Settings$/);
    // The languages' own names (日本語, 한국어, 简体中文) draw there at once, from the few
    // characters the package carries for them: no region's face is fetched for them.
    await phone.until((ev) => ev.some((e) => e.event === 'fontFace' && e.state === 'wanted' &&
      !/^cjk-more-9400/.test(e.file)), 2);
    const forNames = asked.filter((u) => /\.otf$/.test(u) && !/cjk-more-9400/.test(u));
    check(opened && forNames.length === 0, "the settings show the languages' names with no face fetched",
      forNames.join(' '));
    await phone.shot('phone-settings-english.png');
    const chose = opened && await press(/日本語|Japanese/);
    const switched = await phone.until((ev) => ev.some((e) => e.event === 'language' && e.name === 'Japanese'), 10);
    await phone.shot('phone-japanese-waiting.png');
    const face = await phone.until((ev) => ev.some((e) => e.event === 'fontFace' &&
      /^NotoSansCJKjp/.test(e.file) && e.state !== 'wanted'), 30);
    await nextFrames(phone.page);
    await new Promise((r) => setTimeout(r, 500));  // the mirror's next look at the controls
    const japanese = (await labels()).filter((l) => /[\u3040-\u30ff\u4e00-\u9fff]/.test(l || ''));
    check(chose && switched && face && phone.last('fontFace').state === 'added' && japanese.length >= 3,
      'switching to Japanese fetches its face, and the menu speaks Japanese',
      JSON.stringify({ chose, switched, faces: phone.events.filter((e) => e.event === 'fontFace'), labels: await labels() }));
    await phone.shot('phone-japanese-settings.png');
    const closed = await press(/^(閉じる|戻る|Close|Back)$/) || await press(/閉|戻/);
    await new Promise((r) => setTimeout(r, 800));  // the panel's way out, for the picture
    await phone.shot('phone-japanese-menu.png');

    // Offline: both faces come from the cache, the name and the menu draw as before.
    const kept = await phone.page.evaluate(async (names) => {
      await navigator.serviceWorker.ready;
      for (let i = 0; i < 100 && !navigator.serviceWorker.controller; i++) {
        await new Promise((r) => setTimeout(r, 100));
      }
      const found = [];
      for (const name of names) if (await caches.match(self.sugarfallSite.files[name])) found.push(name);
      return found;
    }, ['NotoSansCJKjp-Bold.otf', 'cjk-more-9400.otf']);
    server.server.closeAllConnections();
    await new Promise((r) => server.server.close(r));
    await phone.go(`${server.url}index.html?trace=1`);
    const back = await phone.until((ev) => ['NotoSansCJKjp', 'cjk-more-9400'].every((f) =>
      ev.some((e) => e.event === 'fontFace' && e.file.startsWith(f) && e.state !== 'wanted')) &&
      ev.some((e) => e.event === 'scene' && e.name === 'MainMenu'), 60);
    const offline = phone.events.filter((e) => e.event === 'fontFace');
    check(kept.length === 2 && back && offline.filter((e) => e.state === 'added').length >= 2 &&
          !offline.some((e) => e.state === 'failed' || e.state === 'refused'),
      'offline, the faces fetched before come from the cache', JSON.stringify({ kept, offline, closed }));
    await nextFrames(phone.page);
    await new Promise((r) => setTimeout(r, 500));
    await phone.shot('phone-japanese-offline.png');
    check(phone.errors.length === 0, 'the faces come without errors', phone.errors.join(' | '));
    await context.close();
  }

  console.log('phone test: installable, offline, updated');
  {
    // The browser's own context: a context made on the side is off the record, which a
    // browser never installs from.
    const context = browser.defaultBrowserContext();
    const phone = await Phone.open(context);
    await phone.go(`${isolated.url}index.html?scene=FreeMode&seed=7&trace=1`);
    await phone.until((ev) => ev.some((e) => e.event === 'stock'), 60);
    const errors = await phone.cdp.send('Page.getInstallabilityErrors');
    check(errors.installabilityErrors.length === 0, 'the app is installable',
      JSON.stringify(errors.installabilityErrors));
    const manifest = await phone.cdp.send('Page.getAppManifest');
    check(manifest.errors.length === 0 && /"display": "fullscreen"/.test(manifest.data || ''),
      'the manifest reads without errors', JSON.stringify(manifest.errors));
    // A game to save something: its best score.
    await dropByTouch(phone, [195, 195, 195, 195, 195, 195], 500);
    await phone.until((ev) => ev.some((e) => e.event === 'highScore'), 20);
    await phone.until((ev) => ev.some((e) => e.event === 'saveSynced'), 10);
    const best = Math.max(0, ...phone.events.filter((e) => e.event === 'highScore').map((e) => e.highScore));
    check(best > 0, 'a first game saves a best score', String(best));
    const cached = await phone.page.evaluate(async () => {
      const registration = await navigator.serviceWorker.ready;
      for (let i = 0; i < 100 && !navigator.serviceWorker.controller; i++) {
        await new Promise((r) => setTimeout(r, 100));
      }
      const keys = await caches.keys();
      return { active: !!registration.active, controlled: !!navigator.serviceWorker.controller, keys };
    });
    check(cached.active && cached.keys.length === 1, 'the service worker caches the build on the first visit',
      JSON.stringify(cached));

    // Offline: the server is gone; a reload plays from the cache with the saves.
    isolated.server.closeAllConnections();
    await new Promise((r) => isolated.server.close(r));
    await phone.go(`${isolated.url}index.html?scene=FreeMode&seed=7&trace=1`);
    const played = await phone.until((ev) => ev.some((e) => e.event === 'stock'), 60);
    const first = played ? await firstScore(phone, 500) : undefined;
    check(played && first && first.highScore === best && phone.events.some((e) => e.event === 'firstFrame'),
      'offline, a reload plays from the cache and shows the saved best', JSON.stringify(first));
    await phone.shot('phone-offline.png');

    // The next build at the same address: its worker takes over, the old cache goes, the
    // saves stay.
    const next = await startServer(nextSite, Number(new URL(isolated.url).port));
    await phone.go(`${next.url}index.html?trace=1`);
    await phone.until((ev) => ev.some((e) => e.event === 'firstFrame'), 60);
    const swapped = await phone.page.evaluate(async (build) => {
      for (let i = 0; i < 100; i++) {
        const keys = await caches.keys();
        if (keys.length === 1 && !keys[0].endsWith(build)) return keys;
        await new Promise((r) => setTimeout(r, 100));
      }
      return caches.keys();
    }, record.build);
    check(swapped.length === 1 && !swapped[0].endsWith(record.build),
      "the next build's worker replaces the old build's cache", JSON.stringify(swapped));
    await phone.go(`${next.url}index.html?scene=FreeMode&seed=7&trace=1`);
    const restarted = await phone.until((ev) => ev.some((e) => e.event === 'stock'), 60);
    const after = restarted ? await firstScore(phone, 500) : undefined;
    // The mark the next build's page carries: a comment after its end, so in the document.
    const nextPage = await phone.page.evaluate(() => Array.from(document.childNodes)
      .some((n) => n.nodeType === Node.COMMENT_NODE && /the next build/.test(n.data)));
    check(after && after.highScore === best && nextPage,
      'the next build keeps the saves', JSON.stringify({ after, best, nextPage }));
    next.server.closeAllConnections();
    next.server.close();
    await phone.page.close();
  }

  console.log('phone test: a plain static host');
  {
    const plain = await startServer(site, 0, {}, { isolation: false, compression: false });
    const context = await browser.createBrowserContext();
    const phone = await Phone.open(context);
    await phone.go(`${plain.url}index.html?scene=FreeMode&seed=7&trace=1`);
    const up = await phone.until((ev) => ev.some((e) => e.event === 'stock'), 90);
    const isolatedNow = await phone.page.evaluate(() => self.crossOriginIsolated);
    check(up && isolatedNow, 'the site plays from a server without the isolation headers',
      JSON.stringify({ up, isolatedNow, errors: phone.errors }));
    const drops = await dropByTouch(phone, [195, 150], 500);
    check(drops.length === 2, 'and takes taps there', `${drops.length} drops`);
    await phone.shot('phone-plain-host.png');
    await context.close();
    plain.server.closeAllConnections();
    plain.server.close();
  }

  console.log('phone test: compressed answers and caching');
  {
    const server = await startServer(site, 0);
    const wasm = record.names['sugarfall.wasm'];
    const sizes = record.files[wasm];
    for (const [accept, encoding, size, decode] of [
      ['br, gzip', 'br', sizes.br, brotliDecompressSync],
      ['gzip, deflate', 'gzip', sizes.gz, gunzipSync],
      ['identity', undefined, sizes.bytes, (b) => b],
      ['br;q=0, gzip', 'gzip', sizes.gz, gunzipSync],
    ]) {
      const r = await get(`${server.url}${wasm}`, { 'Accept-Encoding': accept });
      const body = decode(r.body);
      check(r.status === 200 && r.headers['content-encoding'] === encoding && r.body.length === size &&
            body.length === sizes.bytes && /immutable/.test(r.headers['cache-control']) &&
            r.headers['cross-origin-embedder-policy'] === 'require-corp',
        `the program sent for "${accept}" as ${encoding || 'itself'} (${size} bytes), kept a year`,
        JSON.stringify({ status: r.status, encoding: r.headers['content-encoding'], length: r.body.length }));
    }
    const page = await get(`${server.url}index.html`, { 'Accept-Encoding': 'br' });
    const again = await get(`${server.url}index.html`, { 'Accept-Encoding': 'br', 'If-None-Match': page.headers.etag });
    check(page.status === 200 && page.headers.etag && /no-cache/.test(page.headers['cache-control']) &&
          again.status === 304 && again.body.length === 0,
      'the page is revalidated by its ETag', JSON.stringify({ etag: page.headers.etag, again: again.status }));
    // What the first visit weighs against its budget is bench/run's web_payload_br_bytes;
    // here only that the compressed copies are what gets sent and that they pay.
    // The CJK faces fetched on demand are compressed outlines already: they are weighed on
    // their own.
    const files = Object.entries(record.files).filter(([name]) => name !== 'site.json' && !/\.otf$/.test(name));
    const faces = Object.entries(record.files).filter(([name]) => /\.otf$/.test(name));
    const total = (key, of = files) => of.reduce((n, [, f]) => n + f[key], 0);
    check(total('br') < total('gz') && total('gz') < total('bytes') * 0.6,
      'the Brotli copies are smaller than the gzip ones, and those well under the files',
      JSON.stringify({ br: total('br'), gz: total('gz'), bytes: total('bytes') }));
    check(faces.length > 4 && total('br', faces) < total('gz', faces) && total('gz', faces) < total('bytes', faces),
      "and the faces' copies smaller than the faces",
      JSON.stringify({ br: total('br', faces), gz: total('gz', faces), bytes: total('bytes', faces) }));
    server.server.close();
  }
} finally {
  await browser.close();
  isolated.server.close();
  await rm(work, { recursive: true, force: true });
}
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
