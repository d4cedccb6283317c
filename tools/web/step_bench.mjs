// bench/run's web step: steps the physics pile in the browser build (build/web/bench) and
// times the game's page to its first frame (build/web/site). Prints JSON lines:
//   {"n": 200, "steps": 1500, "step_us": ...}   one per pile size
//   {"first_frame_ms": ...}                      the page, from navigation to a picture
// usage: node step_bench.mjs BENCH_DIR SITE_DIR N...
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startServer } from './serve.mjs';
import { findChromium, launchChromium } from './browser.mjs';

const [benchDir, siteDir, ...sizes] = process.argv.slice(2);
if (!benchDir || !siteDir || sizes.length === 0) {
  console.error('usage: node step_bench.mjs BENCH_DIR SITE_DIR N...');
  process.exit(2);
}

const profile = await mkdtemp(join(tmpdir(), 'sugarfall-bench-'));
const bench = await startServer(benchDir);
const site = await startServer(siteDir);
const browser = await launchChromium(findChromium(), profile);
try {
  const page = await browser.newPage();
  for (const n of sizes) {
    const line = new Promise((resolve) => {
      page.on('console', function listen(msg) {
        if (msg.text().startsWith('{')) {
          page.off('console', listen);
          resolve(msg.text());
        }
      });
    });
    await page.goto(`${bench.url}index.html?n=${n}`);
    console.log(await Promise.race([line, new Promise((_, no) =>
      setTimeout(() => no(new Error(`the ${n}-body pile gave no figure in 120 s`)), 120000))]));
  }
  // Each load starts cold: a fresh page with nothing of the last one kept.
  const times = [];
  for (let i = 0; i < 3; i++) {
    const fresh = await browser.newPage();
    await fresh.setCacheEnabled(false);
    await fresh.goto(`${site.url}index.html?scene=MainMenu`);
    await fresh.waitForFunction('window.sugarfallFirstFrameMs !== undefined', { timeout: 120000 });
    times.push(await fresh.evaluate('window.sugarfallFirstFrameMs'));
    await fresh.close();
  }
  times.sort((a, b) => a - b);
  console.log(JSON.stringify({ first_frame_ms: times[1] }));
} finally {
  await browser.close();
  bench.server.close();
  site.server.close();
  await rm(profile, { recursive: true, force: true });
}
