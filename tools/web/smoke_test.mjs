// The browser build's smoke test: serves the site on 127.0.0.1, opens it in the machine's
// Chromium (headless, software GL), plays a scripted free game through the page's address
// options, follows it through the trace lines on the console, checks a screenshot is a
// real picture, then reloads and finds the high score that game saved; two tabs on the
// site, of which only the first writes the saves (with Web Locks and without); the loading
// screen's word that sound starts at the first tap, gone after a click; what assistive
// technology finds on the page (its language, the cover hidden, the canvas named, zoom
// allowed) and the menu's controls mirrored for it (named, reached by Tab in reading order,
// pressed by Enter, the page's focus following the game's ring); the name field as a real
// text box (typed there, confirmed by Enter); a touch; last, Unicode's own line and character break tests through the browser
// build's boundaries. The scripted game's outcome is said in the live region.
// The daily game opens from the address's fragment, its card's link plays the game back,
// and fragments that cannot be read are refused with one line.
// With a native build of the score server (SUGARFALL_SERVER_BUILD), a game is sent to it
// from the page and verified there, and the menu's leaderboard sheet shows it on a phone.
// usage: node smoke_test.mjs SITE_DIR   (CHROMIUM names another browser binary)
import { spawn, execFileSync } from 'node:child_process';
import { mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer } from './serve.mjs';
import { findChromium, holdSoundUntilGesture, launchChromium, readPng } from './browser.mjs';

const site = process.argv[2];
if (!site) {
  console.error('usage: node smoke_test.mjs SITE_DIR');
  process.exit(2);
}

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

// A short whole game: every candy dropped on the middle as soon as the next is ready, so
// the pile merges a little and soon stands over the overflow line.
function playScript() {
  const lines = ['# the smoke test: drops on the middle until the jar overflows'];
  for (let i = 0, t = 1.0; i < 150; i++, t += 1.02) lines.push(`${t.toFixed(2)} drop 0`);
  return lines.join('\n') + '\n';
}

// A quicker whole game for the leaderboard: drops either side of the middle in turn, so
// the pile stands over the overflow line within seconds.
function quickScript() {
  const lines = ['# the smoke test: a quick overflow'];
  for (let i = 0; i < 120; i++) lines.push(`${(0.5 + i * 0.3).toFixed(2)} drop ${i % 2 ? 0.8 : -0.8}`);
  return lines.join('\n') + '\n';
}

// The score server of a native build (SUGARFALL_SERVER_BUILD: a build folder with the
// server and the game in it) on a PostgreSQL of its own; null when there is none.
async function startScoreServer(work) {
  const build = process.env.SUGARFALL_SERVER_BUILD;
  const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
  if (!build || !existsSync(join(build, 'server', 'sugarfall-server'))) return null;
  const pg = await mkdtemp(join(tmpdir(), 'sfwpg-'));
  const conninfo = execFileSync(join(root, 'server', 'local-postgres'), ['start', pg],
    { encoding: 'utf8' }).trim();
  const child = spawn(join(build, 'server', 'sugarfall-server'),
    ['--port', '0', '--database', conninfo, '--game', join(build, 'sugarfall'),
     '--resources', join(root, 'resources'), '--verifiers', '1'],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  child.stderr.on('data', (d) => { if (process.env.SMOKE_VERBOSE) process.stderr.write(d); });
  const address = await new Promise((resolve) => {
    let text = '';
    child.stdout.on('data', (d) => {
      text += d;
      const m = /serving on (http:\/\/[0-9.]+:[0-9]+)/.exec(text);
      if (m) resolve(m[1]);
    });
    child.on('exit', () => resolve(null));
    setTimeout(() => resolve(null), 30000);
  });
  const stop = () => {
    child.kill('SIGTERM');
    execFileSync(join(root, 'server', 'local-postgres'), ['stop', pg]);
    return rm(pg, { recursive: true, force: true });
  };
  if (!address) {
    await stop();
    return { address: null, stop: async () => {} };
  }
  return { address, stop };
}

// Opens the page and collects its trace lines; resolves when `done(events)` says so.
async function play(page, url, done, seconds) {
  const events = [];
  const errors = [];
  const onConsole = (msg) => {
    const text = msg.text();
    if (process.env.SMOKE_VERBOSE) console.log(`  [${msg.type()}] ${text}`);
    if (text.startsWith('{')) {
      try {
        events.push(JSON.parse(text));
      } catch {}
    } else if (msg.type() === 'error') {
      errors.push(text);
    }
  };
  const onError = (e) => errors.push(String(e));
  page.on('console', onConsole);
  page.on('pageerror', onError);
  await page.goto(url, { waitUntil: 'load' });
  const deadline = Date.now() + seconds * 1000;
  while (!done(events) && Date.now() < deadline && errors.length === 0) {
    await new Promise((r) => setTimeout(r, 250));
  }
  page.off('console', onConsole);
  page.off('pageerror', onError);
  return { events, errors };
}

const work = await mkdtemp(join(tmpdir(), 'sugarfall-smoke-'));
const scriptFile = join(work, 'play.txt');
await writeFile(scriptFile, playScript());
// Games recorded by the desktop build (tools/web/recordings): played here, each must come
// to the same score, merges, outcome and length, so a game travels between the builds.
const recordingsDir = join(dirname(fileURLToPath(import.meta.url)), 'recordings');
const recordings = (await readdir(recordingsDir)).filter((n) => n.endsWith('.json')).sort();
const quickFile = join(work, 'quick.txt');
await writeFile(quickFile, quickScript());
const sheetFile = join(work, 'sheet.txt');
await writeFile(sheetFile, '2.0 tap Canvas/SafeArea/LeaderboardButton\n');
const served = { '/smoke/play.txt': scriptFile, '/smoke/quick.txt': quickFile,
  '/smoke/sheet.txt': sheetFile };
for (const name of recordings) served[`/smoke/recordings/${name}`] = join(recordingsDir, name);
const { server, url } = await startServer(site, 0, served);
const browser = await launchChromium(findChromium(), join(work, 'profile'));
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 720, height: 900 });
  await holdSoundUntilGesture(page);

  console.log('web smoke test: a scripted free game');
  const first = await play(page, `${url}index.html?scene=FreeMode&seed=7&trace=1&script=smoke/play.txt`,
    (ev) => {
      // Done once the game has ended and its last save has reached IndexedDB.
      const end = ev.findIndex((e) => e.event === 'outcome');
      return end >= 0 && ev.slice(end).some((e) => e.event === 'saveSynced');
    }, 150);
  const ev = first.events;
  check(first.errors.length === 0, 'the page runs without errors', first.errors.join(' | '));
  check(ev.some((e) => e.event === 'scene' && e.name === 'FreeMode'), 'the free game starts');
  const merges = ev.filter((e) => e.event === 'merge');
  check(merges.length > 0, 'candies merge', `${ev.filter((e) => e.event === 'drop').length} drops`);
  const scores = ev.filter((e) => e.event === 'score').map((e) => e.score);
  check(scores.length > 0 && scores.every((s, i) => i === 0 || s >= scores[i - 1]) &&
        scores[scores.length - 1] > 0, 'the score rises', JSON.stringify(scores));
  const outcome = ev.find((e) => e.event === 'outcome');
  check(outcome && outcome.kind === 'fail' && outcome.mode === 'FreeStyle',
    'the game plays to its end (the jar overflows)', JSON.stringify(outcome));
  const heard = await page.evaluate(() => document.getElementById('announce').textContent);
  const told = ev.filter((e) => e.event === 'announce').map((e) => e.text);
  check(told.length > 0 && heard && heard === told[told.length - 1] && /Jar full/.test(heard),
    'the live region says the outcome', JSON.stringify({ heard, told: told.slice(-2) }));
  const best = Math.max(0, ...ev.filter((e) => e.event === 'highScore').map((e) => e.highScore));
  check(best > 0, 'a high score is saved', String(best));
  const synced = ev.filter((e) => e.event === 'saveSynced');
  check(synced.length > 0 && synced.every((e) => e.ok), 'the saves reach IndexedDB',
    JSON.stringify(synced));

  const shot = await page.screenshot({ type: 'png' });
  await writeFile(join(site, '..', 'smoke.png'), shot);
  const image = readPng(shot);
  const colours = new Map();
  for (let i = 0; i < image.pixels.length; i += 4 * 7) {
    const key = image.pixels.readUInt32BE(i);
    colours.set(key, (colours.get(key) || 0) + 1);
  }
  const samples = Math.floor(image.pixels.length / (4 * 7));
  const commonest = Math.max(...colours.values()) / samples;
  check(image.width === 720 && image.height === 900 && colours.size > 200 && commonest < 0.6,
    'the screenshot is a real picture',
    `${image.width}x${image.height}, ${colours.size} colours, commonest ${(commonest * 100).toFixed(0)}%`);

  console.log('web smoke test: the saved high score after a reload');
  const second = await play(page, `${url}index.html?scene=FreeMode&seed=7&trace=1&script=smoke/play.txt`,
    (e2) => e2.some((e) => e.event === 'score'), 60);
  const firstScore = second.events.find((e) => e.event === 'score');
  check(firstScore && firstScore.highScore === best && firstScore.score < best,
    'the new game shows the saved high score', JSON.stringify(firstScore));

  check(second.events.some((e) => e.event === 'dataLock' && e.held && e.lock === 'webLocks'),
    'a reload in the same tab still writes the saves',
    JSON.stringify(second.events.filter((e) => e.event === 'dataLock')));

  console.log('web smoke test: two tabs on one site, one writer');
  // The saved files as IndexedDB holds them (what any tab reads at its start): each one's
  // time and text, by its path in the data folder.
  const savedFiles = (p) => p.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open('/libsdl');
    open.onerror = () => resolve({ error: String(open.error) });
    open.onsuccess = () => {
      const db = open.result;
      const all = db.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
      const files = {};
      all.onsuccess = () => {
        const c = all.result;
        if (!c) {
          db.close();
          resolve(files);
          return;
        }
        if (c.value.contents) {
          files[String(c.key).replace(/^.*\/Sugarfall\//, '')] = { at: c.value.timestamp.getTime(),
            text: new TextDecoder().decode(c.value.contents) };
        }
        c.continue();
      };
    };
  }));
  const bestIn = (files) => {
    const m = /"HighScore"\s*:\s*\{\s*"int"\s*:\s*(-?\d+)/.exec((files['prefs.json'] || {}).text || '');
    return m ? Number(m[1]) : null;
  };
  // The first tab sits on the menu and holds the saves; `page` goes elsewhere meanwhile.
  await page.goto('about:blank');
  const firstTab = await browser.newPage();
  await firstTab.setViewport({ width: 720, height: 900 });
  const writer = await play(firstTab, `${url}index.html?scene=MainMenu&trace=1`,
    (e) => e.some((x) => x.event === 'scene' && x.name === 'MainMenu'), 60);
  check(writer.errors.length === 0 &&
        writer.events.some((e) => e.event === 'dataLock' && e.held === true && e.lock === 'webLocks'),
    'the first tab holds the saves', JSON.stringify(writer.events.filter((e) => e.event === 'dataLock')));
  const before = await savedFiles(firstTab);
  // The first tab may save while the second plays (it is the writer): those saves are its own.
  const firstTabSaves = [];
  firstTab.on('console', (m) => { if (/"event":"saveSynced"/.test(m.text())) firstTabSaves.push(m.text()); });
  check(bestIn(before) === best, 'the saves hold the best of the first game', JSON.stringify(bestIn(before)));
  // The second tab plays a whole game, which would save the preferences and the recording.
  const secondTab = await browser.newPage();
  await secondTab.setViewport({ width: 720, height: 900 });
  const warnings = [];
  secondTab.on('console', (m) => { if (/^warn/.test(m.type())) warnings.push(m.text()); });
  const reader = await play(secondTab,
    `${url}index.html?scene=FreeMode&seed=11&trace=1&script=smoke/play.txt`,
    (e) => e.some((x) => x.event === 'outcome'), 150);
  const lockEvents = reader.events.filter((e) => e.event === 'dataLock');
  check(reader.errors.length === 0 && lockEvents.length === 1 && lockEvents[0].held === false &&
        lockEvents[0].lock === 'webLocks',
    'the second tab is refused the saves', JSON.stringify(lockEvents));
  check(reader.events.some((e) => e.event === 'outcome') &&
        !reader.events.some((e) => e.event === 'saveSynced'),
    'the second tab plays its game but writes nothing to IndexedDB',
    JSON.stringify(reader.events.filter((e) => e.event === 'saveSynced' || e.event === 'outcome')));
  check(warnings.some((w) => /another tab/.test(w) && /saves nothing/.test(w)),
    'the second tab says so on the console', JSON.stringify(warnings));
  const after = await savedFiles(firstTab);
  // The second tab's game would have saved its recording and its preferences. No file
  // changed, but for what the first tab wrote itself if it saved meanwhile (its preferences
  // and log, never a recording: it played no game).
  const changed = [...new Set([...Object.keys(before), ...Object.keys(after)])].filter((f) =>
    !before[f] || !after[f] || before[f].text !== after[f].text || before[f].at !== after[f].at);
  check(bestIn(after) === best &&
        changed.every((f) => !f.startsWith('replays/') && firstTabSaves.length > 0),
    "the first tab's saves are untouched",
    JSON.stringify({ best: bestIn(after), changed, firstTabSaves: firstTabSaves.length }));
  // On its loading screen (and its menu) the second tab tells the player in their language.
  const noticed = await play(secondTab, `${url}index.html?trace=1`,
    (e) => e.some((x) => x.event === 'savesNotice'), 60);
  await new Promise((r) => setTimeout(r, 800));  // its first frames are drawn
  await writeFile(join(site, '..', 'second-tab.png'), await secondTab.screenshot({ type: 'png' }));
  const notices = noticed.events.filter((e) => e.event === 'savesNotice');
  check(notices.length >= 1 && notices.every((e) => e.shown && e.tab === true),
    'the second tab shows that it will not save', JSON.stringify(notices));
  await secondTab.close();
  await firstTab.close();
  // With both closed, a fresh tab finds the first one's best.
  const later = await play(page, `${url}index.html?scene=FreeMode&seed=7&trace=1&script=smoke/play.txt`,
    (e) => e.some((x) => x.event === 'score'), 60);
  const laterScore = later.events.find((e) => e.event === 'score');
  check(laterScore && laterScore.highScore === best && later.events.some((e) =>
    e.event === 'dataLock' && e.held === true),
    "the first tab's best survives, and the next tab writes again",
    JSON.stringify(laterScore));

  console.log('web smoke test: two tabs in a browser without Web Locks');
  // The pages' own word instead: the writer's mark in localStorage, its answer over a
  // BroadcastChannel. `page`, the writer until now, leaves the site first.
  await page.goto('about:blank');
  const withoutLocks = async () => {
    const p = await browser.newPage();
    await p.setViewport({ width: 720, height: 900 });
    await p.evaluateOnNewDocument(() => {
      Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined });
    });
    return p;
  };
  const plainFirst = await withoutLocks();
  const plainWriter = await play(plainFirst, `${url}index.html?scene=MainMenu&trace=1`,
    (e) => e.some((x) => x.event === 'scene' && x.name === 'MainMenu'), 60);
  const plainSecond = await withoutLocks();
  const plainReader = await play(plainSecond, `${url}index.html?scene=MainMenu&trace=1`,
    (e) => e.some((x) => x.event === 'savesNotice'), 60);
  const locksSeen = [plainWriter, plainReader].map((r) => r.events.find((e) => e.event === 'dataLock'));
  check(plainWriter.errors.length === 0 && plainReader.errors.length === 0 &&
        locksSeen[0] && locksSeen[0].held === true && locksSeen[0].lock === 'pages' &&
        locksSeen[1] && locksSeen[1].held === false && locksSeen[1].lock === 'pages' &&
        plainReader.events.some((e) => e.event === 'savesNotice' && e.tab === true),
    'the first tab writes, the second is told so and says it will not save', JSON.stringify(locksSeen));
  await plainSecond.close();
  await plainFirst.close();

  console.log('web smoke test: sound waits for the first click');
  const menu = await play(page, `${url}index.html?trace=1`,
    (e3) => e3.some((e) => e.event === 'soundHint'), 60);
  check(menu.events.some((e) => e.event === 'scene' && e.name === 'Loading') &&
        menu.events.some((e) => e.event === 'soundHint' && e.shown),
    'the loading screen says sound starts at the first tap', JSON.stringify(menu.events.filter((e) => e.event === 'soundHint')));
  const hidden = new Promise((resolve) => {
    const listen = (msg) => {
      if (/"event":"soundHint"/.test(msg.text()) && /"shown":false/.test(msg.text())) resolve(true);
    };
    page.on('console', listen);
    setTimeout(() => resolve(false), 10000);
  });
  await page.mouse.click(30, 30);  // the background, away from every button
  check(await hidden, 'the hint goes once the click lets sound play');

  console.log('web smoke test: what assistive technology finds on the page');
  const page11y = await page.evaluate(() => ({
    lang: document.documentElement.lang,
    coverHidden: document.getElementById('loading').getAttribute('aria-hidden'),
    canvasName: document.getElementById('canvas').getAttribute('aria-label'),
    viewport: document.querySelector('meta[name=viewport]').content,
  }));
  check(page11y.lang === 'en', "the page's lang is the game's language", page11y.lang);
  check(page11y.coverHidden === 'true', 'the faded loading cover is hidden from assistive technology',
    String(page11y.coverHidden));
  check(!!page11y.canvasName, 'the canvas has a name', String(page11y.canvasName));
  check(!/user-scalable\s*=\s*no|maximum-scale\s*=\s*1(\D|$)/.test(page11y.viewport),
    'the page may be zoomed', page11y.viewport);

  console.log("web smoke test: the menu's controls for a screen reader and the keyboard");
  const menuPage = await play(page, `${url}index.html?scene=MainMenu&trace=1`,
    (e5) => e5.some((e) => e.event === 'scene' && e.name === 'MainMenu'), 60);
  await page.waitForFunction(() => document.querySelectorAll('#controls button').length >= 6,
    { timeout: 10000 }).catch(() => {});
  const tree = await page.accessibility.snapshot({ interestingOnly: true });
  const names = [];
  (function walk(node) {
    if (!node) return;
    if (node.role === 'button') names.push(node.name);
    (node.children || []).forEach(walk);
  })(tree);
  check(menuPage.errors.length === 0 && ['Free play', 'Time challenge', 'Levels', 'Candy pack',
    'How to play', 'Settings'].every((n) => names.includes(n)),
    "the accessibility tree names the menu's buttons in the game's language", JSON.stringify(names));
  await page.focus('#canvas');
  await page.keyboard.press('Tab');
  const tabbed = await page.evaluate(() => {
    const a = document.activeElement;
    return a && a.closest('#controls') ? a.getAttribute('aria-label') : null;
  });
  check(!!tabbed, 'Tab leaves the canvas for the controls', String(tabbed));
  const outline = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
  check(outline && outline !== 'none', 'the focused control shows its outline', String(outline));
  await page.keyboard.press('Tab');
  const order = await page.evaluate(() => {
    const all = Array.from(document.querySelectorAll('#controls > *'));
    return { at: all.indexOf(document.activeElement), count: all.length };
  });
  check(order.at === 1, 'Tab goes on to the next control in reading order', JSON.stringify(order));

  // The game's ring moved by its own keys takes the page's focus along, once, without the
  // page handing the focus back to the game (a loop would say "mirror" "focus" again).
  const mirrorActs = [];
  const listenActs = (msg) => {
    if (/"event":"mirror"/.test(msg.text())) mirrorActs.push(JSON.parse(msg.text()));
  };
  page.on('console', listenActs);
  const ringFollowed = async (key) => {
    const before = await page.evaluate(() => document.activeElement.getAttribute('aria-label'));
    mirrorActs.length = 0;
    await page.keyboard.press(key);
    const moved = await page.waitForFunction((was) => {
      const a = document.activeElement;
      return a && a.closest('#controls') && a.getAttribute('aria-label') !== was
        ? a.getAttribute('aria-label') : null;
    }, { timeout: 4000 }, before).then((h) => h.jsonValue(), () => null);
    await new Promise((r) => setTimeout(r, 500));  // room for a loop to show itself
    return { key, before, moved, acts: mirrorActs.filter((e) => e.act === 'focus').length };
  };
  let follow = await ringFollowed('ArrowDown');
  if (!follow.moved) follow = await ringFollowed('ArrowRight');
  check(!!follow.moved && follow.acts === 0,
    "the game's focus ring moves the page's focus to the matching control, with no loop",
    JSON.stringify(follow));
  page.off('console', listenActs);
  const slid = new Promise((resolve) => {
    const listen = (msg) => {
      if (/"event":"menu"/.test(msg.text()) && /"shown":true/.test(msg.text())) resolve(true);
    };
    page.on('console', listen);
    setTimeout(() => resolve(false), 10000);
  });
  await page.evaluate(() => {
    const levels = Array.from(document.querySelectorAll('#controls button'))
      .find((b) => b.getAttribute('aria-label') === 'Levels');
    if (levels) levels.focus();
  });
  await page.keyboard.press('Enter');
  check(await slid, 'Enter on a control presses it in the game (the levels sheet slides in)');

  console.log('web smoke test: the name field as a text box for a screen reader');
  {
    // A new player (a fresh profile) is asked for a name on the loading screen.
    const context = await browser.createBrowserContext();
    const fresh = await context.newPage();
    await fresh.setViewport({ width: 720, height: 900 });
    await holdSoundUntilGesture(fresh);
    const named = [];
    fresh.on('console', (msg) => {
      if (msg.text().startsWith('{')) {
        try { named.push(JSON.parse(msg.text())); } catch {}
      }
    });
    await fresh.goto(`${url}index.html?trace=1`, { waitUntil: 'load' });
    const box = await fresh.waitForFunction(() => {
      const b = document.querySelector('#controls input[type=text]');
      return b && b.value ? b : null;
    }, { timeout: 60000 }).catch(() => null);
    const snapshot = await fresh.accessibility.snapshot({ interestingOnly: true });
    const boxes = [];
    (function walk(node) {
      if (!node) return;
      if (node.role === 'textbox') boxes.push({ name: node.name, value: node.value, readonly: !!node.readonly });
      (node.children || []).forEach(walk);
    })(snapshot);
    check(box && boxes.some((b) => b.name === "What's your name?" && b.value && !b.readonly),
      'the tree has the name field as an editable text box, named, with the proposed name',
      JSON.stringify(boxes));
    if (box) {
      await box.focus();
      await fresh.evaluate((b) => b.select(), box);
      await fresh.keyboard.type('Zoë 7');
      const typedIn = await fresh.evaluate(() => ({
        active: document.activeElement && document.activeElement.closest('#controls') !== null,
        value: document.activeElement && document.activeElement.value,
      }));
      const until = async (ok) => {
        const deadline = Date.now() + 10000;
        while (!ok() && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
      };
      await until(() => named.some((e) => e.event === 'mirror' && e.act === 'text' && e.text === 'Zoë 7'));
      const edits = named.filter((e) => e.event === 'mirror' && e.act === 'text').map((e) => e.text);
      check(typedIn.active && typedIn.value === 'Zoë 7' && edits[edits.length - 1] === 'Zoë 7',
        "typing in the box edits the game's name", JSON.stringify({ typedIn, edits: edits.slice(-2) }));
      await fresh.keyboard.press('Enter');
      await until(() => named.some((e) => e.event === 'name'));
      const stored = named.find((e) => e.event === 'name');
      check(stored && stored.name === 'Zoë 7', 'Enter in the box confirms the name', JSON.stringify(stored));
    }
    await context.close();
  }

  console.log('web smoke test: a candy dropped by touch');
  await page.setViewport({ width: 720, height: 900, hasTouch: true, isMobile: true });
  const touched = await play(page, `${url}index.html?scene=FreeMode&seed=7&trace=1`,
    (e4) => e4.some((e) => e.event === 'stock'), 60);
  await new Promise((r) => setTimeout(r, 1500));  // the first candy is ready
  const dropped = new Promise((resolve) => {
    const listen = (msg) => {
      if (/"event":"drop"/.test(msg.text())) resolve(JSON.parse(msg.text()));
    };
    page.on('console', listen);
    setTimeout(() => resolve(null), 10000);
  });
  await page.touchscreen.tap(360, 450);  // the middle of the jar
  const drop = await dropped;
  check(touched.errors.length === 0 && drop && Math.abs(drop.x) < 1,
    'a tap on the jar drops the candy there', JSON.stringify(drop));

  console.log('web smoke test: desktop recordings played back in the browser');
  await page.setViewport({ width: 720, height: 900 });
  for (const name of recordings) {
    const recorded = JSON.parse(await readFile(join(recordingsDir, name), 'utf8'));
    const watched = await play(page, `${url}index.html?replay=smoke/recordings/${name}&trace=1`,
      (e5) => e5.some((e) => e.event === 'replay' && e.state === 'finished'),
      30 + recorded.frames / 60);
    const finished = watched.events.find((e) => e.event === 'replay' && e.state === 'finished');
    check(watched.errors.length === 0 && finished && finished.matches === true &&
          finished.score === recorded.score && finished.merges === recorded.merges,
      `${name} plays back as recorded (${recorded.score} points, ${recorded.merges} merges, ` +
      `${recorded.outcome})`, JSON.stringify(finished || watched.errors));
  }

  console.log('web smoke test: the daily game and links to games');
  // That day's game from the address's fragment, played to its end by the script.
  const dailyGame = await play(page,
    `${url}index.html?trace=1&today=2027-01-03&script=smoke/play.txt#daily=2027-01-03`,
    (e6) => e6.some((e) => e.event === 'daily' && e.state === 'finished'), 150);
  const dailyStart = dailyGame.events.find((e) => e.event === 'daily' && e.state === 'started');
  const dailyEnd = dailyGame.events.find((e) => e.event === 'daily' && e.state === 'finished');
  check(dailyGame.errors.length === 0 && dailyStart && dailyStart.date === '2027-01-03' &&
        dailyStart.kind === 'counted' && dailyEnd,
    '#daily= opens that day\'s game, counted as its try', JSON.stringify(dailyStart || dailyGame.errors));
  // The card's "Copy link", pressed through the page's mirror of the controls.
  let linkPressed = false;
  for (let i = 0; i < 40 && !linkPressed; i++) {
    linkPressed = await page.evaluate(() => {
      const b = Array.from(document.querySelectorAll('#controls button'))
        .find((e) => e.getAttribute('aria-label') === 'Copy link');
      if (!b) return false;
      b.focus();
      return true;
    });
    if (linkPressed) await page.keyboard.press('Enter');
    else await new Promise((r) => setTimeout(r, 250));
  }
  let link = null;
  for (let i = 0; i < 40 && !link; i++) {
    link = await page.evaluate(() => window.sugarfallLastCopy || null);
    if (!link) await new Promise((r) => setTimeout(r, 250));
  }
  const linkBase = `${url}index.html#game=`;
  check(linkPressed && typeof link === 'string' && link.startsWith(linkBase) &&
        /^[A-Za-z0-9_-]+$/.test(link.slice(linkBase.length)),
    'the daily card copies a link with the game in its fragment', String(link).slice(0, 120));
  if (link && link.startsWith(linkBase)) {
    await page.goto('about:blank');
    const linked = await play(page, `${url}index.html?trace=1#game=${link.slice(linkBase.length)}`,
      (e7) => e7.some((e) => e.event === 'replay' && e.state === 'finished'), 150);
    const done = linked.events.find((e) => e.event === 'replay' && e.state === 'finished');
    check(linked.errors.length === 0 && done && done.matches === true && done.score === dailyEnd.score,
      'the link plays that game back to the same end', JSON.stringify(done || linked.errors));
  }
  // Fragments that cannot be read: one line says so, and the game starts without them.
  for (const [what, fragment] of [['not base64', 'game=%25%25%25'], ['not compressed', 'game=AAAAAAAA'],
    ['no day', 'daily=2027-02-30'], ['nothing asked', 'x=1']]) {
    await page.goto('about:blank');
    const bad = await play(page, `${url}index.html?trace=1#${fragment}`,
      (e8) => e8.some((e) => e.event === 'scene'), 60);
    const refused = bad.errors.filter((e) => e.startsWith('sugarfall: the link is refused: '));
    const notice = await page.evaluate(() => {
      const n = document.getElementById('link-notice');
      return n ? n.textContent : null;
    });
    let started = false;
    for (let i = 0; i < 240 && !started; i++) {
      started = await page.evaluate(() => !!window.sugarfallFirstFrameMs);
      if (!started) await new Promise((r) => setTimeout(r, 250));
    }
    check(refused.length === 1 && bad.errors.length === 1 && notice && /damaged/.test(notice) && started,
      `a link whose fragment is ${what} is refused with one line, and the game starts`,
      JSON.stringify([bad.errors, notice, started]));
  }

  console.log('web smoke test: a game sent to the score server and verified there');
  const scoreServer = await startScoreServer(work);
  if (!scoreServer) {
    console.log('  skip  no native build with the score server (SUGARFALL_SERVER_BUILD; ./test sets it)');
  } else {
    try {
      check(scoreServer.address, 'the score server starts');
      if (scoreServer.address) {
        // The site and the server are two origins: the page's fetches cross them. The game
        // plays to its end in the page's own time, which a loaded machine stretches: the
        // wait ends at the verdict, the deadline only bounds a game that never gets one.
        const board = `leaderboard=${scoreServer.address}`;
        const sent = await play(page, `${url}index.html?scene=FreeMode&seed=3&trace=1&script=smoke/quick.txt&${board}`,
          (e6) => e6.some((e) => e.event === 'leaderboard' &&
                                 (e.state === 'verified' || e.state === 'refused')), 300);
        const states = sent.events.filter((e) => e.event === 'leaderboard');
        const verdict = states.find((e) => e.state === 'verified' || e.state === 'refused');
        const played = sent.events.find((e) => e.event === 'outcome');
        check(sent.errors.length === 0 && states.some((e) => e.state === 'submitted') &&
              verdict && verdict.state === 'verified' && verdict.rank === 1 &&
              played && verdict.score === played.score,
          'the browser\'s game is verified by the server, which replays it natively (rank 1)',
          JSON.stringify({ verdict, last: states.slice(-3), played, errors: sent.errors }));
        // The menu's sheet, on a phone, shows the player's own row.
        await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true,
          isMobile: true });
        const sheet = await play(page, `${url}index.html?scene=MainMenu&trace=1&script=smoke/sheet.txt&${board}`,
          (e7) => e7.some((e) => e.event === 'leaderboardSheet' && e.state !== 'loading'), 120);
        const shown = sheet.events.filter((e) => e.event === 'leaderboardSheet').pop();
        check(sheet.errors.length === 0 && shown && shown.state === 'shown' && shown.rows === 1 &&
              shown.mine === 1, 'the menu\'s leaderboard sheet shows the player\'s row',
          JSON.stringify(shown || sheet.errors));
        await new Promise((r) => setTimeout(r, 800));  // the sheet has slid in
        await writeFile(join(site, '..', 'phone-leaderboard.png'), await page.screenshot({ type: 'png' }));
        await page.setViewport({ width: 720, height: 900 });
      }
    } finally {
      await scoreServer.stop();
    }
  }

  console.log('web smoke test: where text may break, by Unicode\'s own tests');
  // The machine's copies of the two files (Debian's unicode-data), read by the page at
  // test time; the program is build/web/textcheck beside the site.
  const unicode = '/usr/share/unicode/auxiliary/';
  const files = ['LineBreakTest.txt', 'GraphemeBreakTest.txt'];
  if (!files.every((f) => existsSync(unicode + f))) {
    check(false, 'Unicode\'s break tests are on this machine', `no ${unicode}: install unicode-data`);
  } else {
    const routes = Object.fromEntries(files.map((f) => [`/unicode/${f}`, unicode + f]));
    const checker = await startServer(join(site, '..', 'textcheck'), 0, routes);
    try {
      const checkPage = await browser.newPage();
      const result = new Promise((resolve) => {
        checkPage.on('console', (msg) => {
          // The page's own failures only (not, say, the browser's look for a favicon).
          if (msg.text().startsWith('{')) resolve(JSON.parse(msg.text()));
          else if (msg.text().startsWith('text check: ')) resolve({ error: msg.text() });
        });
        checkPage.on('pageerror', (e) => resolve({ error: String(e) }));
        setTimeout(() => resolve({ error: 'no answer in 120 s' }), 120000);
      });
      await checkPage.goto(`${checker.url}index.html`);
      const r = await result;
      const detail = JSON.stringify(r);
      check(!r.error && r.setupError === '', 'the browser build opens its break rules', detail);
      check(r.lineCases > 7000 && r.linePassed * 1000 >= r.lineCases * 997 && r.lineUnexpected === 0,
        `line breaks: ${r.linePassed} of ${r.lineCases} cases, none but the known differences`, detail);
      check(r.characterCases > 500 && r.characterPassed === r.characterCases,
        `characters: ${r.characterPassed} of ${r.characterCases} cases`, detail);
      // Each language in its own manner, as on the desktop: Japanese by phrase, Chinese
      // strict (no line starts with a closing bracket), Thai by its dictionary.
      const manners = {
        Japanese: 'ゲームを|楽しんでいますか？',
        ChineseSimplified: '键|盘|（控|制|器）',
        Thailand: 'ฟิสิกส์|เหมือน|หวาน|ใหม่',
      };
      for (const [language, pieces] of Object.entries(manners))
        check(r[language] === pieces, `${language} lines break in its own manner`, `${r[language]}`);
      // The site keeps ICU's Japanese dictionary apart: without it Japanese lines break by
      // the plain rules and ask for it once; handed over, the same thread breaks by phrase.
      check(r.dictionaryWanted === 'cjdict' && r.dictionaryAdded === true &&
            r.JapaneseWithoutDictionary !== manners.Japanese,
      'the Japanese dictionary is asked for, then added', detail);
      await checkPage.close();
    } finally {
      checker.server.close();
    }
  }
} finally {
  await browser.close();
  server.close();
  await rm(work, { recursive: true, force: true });
}
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
