// bench/run's figures of the site as a phone meets it (390x844 at scale 3, touch), served
// by tools/web/serve.mjs with its compression and caching:
//   web_payload_br_bytes     the first visit: every body byte the server sent until the
//                            service worker has cached the build
//   web_repeat_visit_bytes   the second visit, with the first one's caches, to the menu
//   web_first_frame_9mbps_s  navigation to the game's first frame on an emulated 9 Mbit/s,
//                            40 ms link, a cold cache, the CPU as it is
//   web_menu_ready_4x_cpu_s  navigation to the main menu (a returning player: the name is
//                            saved) with the CPU slowed down 4x, on localhost
// Each timed figure runs RUNS times (default 3); the median is the figure, the range is
// printed beside it.
// usage: node web_bench.mjs SITE_DIR GOALS_FILE [RUNS]
import { appendFileSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startServer } from './serve.mjs';
import { findChromium, launchChromium } from './browser.mjs';

const [site, goals, runsArg] = process.argv.slice(2);
if (!site || !goals) {
  console.error('usage: node web_bench.mjs SITE_DIR GOALS_FILE [RUNS]');
  process.exit(2);
}
const runs = Number(runsArg || 3);
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  return v[Math.floor(v.length / 2)];
}
function goal(name, value, limit, detail = '') {
  console.log(`${name}=${value} goal=${limit}${detail ? '   (' + detail + ')' : ''}`);
  appendFileSync(goals, `${name}=${value} goal=${limit}\n`);
}

// A page on the phone that notes when each trace event arrives (node's clock).
async function phonePage(context) {
  const page = await context.newPage();
  await page.setViewport(PHONE);
  const seen = [];
  page.on('console', (msg) => {
    const text = msg.text();
    if (!text.startsWith('{')) return;
    try {
      seen.push({ at: Date.now(), ...JSON.parse(text) });
    } catch {}
  });
  return { page, seen, cdp: await page.createCDPSession() };
}
async function until(test, seconds) {
  const deadline = Date.now() + seconds * 1000;
  while (Date.now() < deadline) {
    if (await test()) return true;
    await new Promise((r) => setTimeout(r, 50));
  }
  return false;
}
// Until the server has sent nothing for a second.
async function quiet(stats) {
  let last = stats.bytes, since = Date.now();
  await until(() => {
    if (stats.bytes !== last) {
      last = stats.bytes;
      since = Date.now();
    }
    return Date.now() - since > 1000;
  }, 30);
}

const work = await mkdtemp(join(tmpdir(), 'sugarfall-webbench-'));
const served = await startServer(site, 0);
const page = (query = '') => `${served.url}index.html?trace=1${query}`;
const browser = await launchChromium(findChromium(), join(work, 'profile'));
try {
  // The first visit and the next.
  {
    const context = await browser.createBrowserContext();
    const { page: p, seen } = await phonePage(context);
    served.stats.bytes = 0;
    await p.goto(page());
    await until(() => seen.some((e) => e.event === 'firstFrame'), 120);
    await p.evaluate(async () => {
      await navigator.serviceWorker.ready;
      for (let i = 0; i < 200 && (await caches.keys()).length === 0; i++) {
        await new Promise((r) => setTimeout(r, 50));
      }
    });
    await quiet(served.stats);
    const first = served.stats.bytes;
    goal('web_payload_br_bytes', first, 2000000);
    served.stats.bytes = 0;
    seen.length = 0;
    await p.goto(page());
    await until(() => seen.some((e) => e.event === 'loading' && e.progress === 1), 120);
    await quiet(served.stats);
    goal('web_repeat_visit_bytes', served.stats.bytes, 50000);
    await context.close();
  }

  // The first frame over a 9 Mbit/s link, each run with a cold cache.
  {
    const times = [];
    for (let i = 0; i < runs; i++) {
      const context = await browser.createBrowserContext();
      const { page: p, cdp } = await phonePage(context);
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency: 40, downloadThroughput: 9e6 / 8, uploadThroughput: 9e6 / 8,
      });
      await p.goto(page(), { waitUntil: 'domcontentloaded' });
      await p.waitForFunction(() => window.sugarfallFirstFrameAt !== undefined, { timeout: 120000 });
      times.push(await p.evaluate(() => window.sugarfallFirstFrameAt / 1000));
      await context.close();
    }
    goal('web_first_frame_9mbps_s', median(times).toFixed(2), 4.0,
      `${runs} runs: ${Math.min(...times).toFixed(2)} to ${Math.max(...times).toFixed(2)} s`);
  }

  // The menu with the CPU 4x slower, for a player who has been here before.
  {
    const context = await browser.createBrowserContext();
    const { page: p, seen, cdp } = await phonePage(context);
    await p.goto(page());
    await until(() => seen.some((e) => e.event === 'loading' && e.progress === 1), 120);
    await new Promise((r) => setTimeout(r, 1000));  // the name panel has risen
    await p.touchscreen.tap(195, 520);  // "Let's go!" with the proposed name
    await until(() => seen.some((e) => e.event === 'scene' && e.name === 'MainMenu'), 30);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    const times = [];
    for (let i = 0; i < runs; i++) {
      seen.length = 0;
      const start = Date.now();
      await p.goto(page(), { waitUntil: 'domcontentloaded' });
      const ok = await until(() => seen.some((e) => e.event === 'scene' && e.name === 'MainMenu'), 120);
      if (!ok) throw new Error('the menu did not open');
      times.push((seen.find((e) => e.event === 'scene' && e.name === 'MainMenu').at - start) / 1000);
    }
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    goal('web_menu_ready_4x_cpu_s', median(times).toFixed(2), 3.0,
      `${runs} runs: ${Math.min(...times).toFixed(2)} to ${Math.max(...times).toFixed(2)} s`);
    await context.close();
  }
} finally {
  await browser.close();
  served.server.close();
  await rm(work, { recursive: true, force: true });
}
