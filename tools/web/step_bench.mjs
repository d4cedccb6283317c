// bench/run's web step: steps the physics pile in the browser build (build/web/bench) and
// times the game's page to its first frame (build/web/site). Prints JSON lines:
//   {"n": 200, "steps": 1500, "step_us": ...}   one per pile size
//   {"first_frame_ms": ...}                      the page, from navigation to a picture
// With --box2d DIR (box2d-wasm's dist/es folder) and --piles DIR (physics_bench's
// pile_N.json), the same piles are stepped the same way in box2d-wasm in the same browser
// (box2d_step.html), in turn with ours, ROUNDS times (--rounds, default 3):
//   {"engine": "box2d-wasm", "n": 400, "simd": false, "steps": 1500, "step_us": ...}
// and each of our lines then carries the median of its rounds.
// usage: node step_bench.mjs [--box2d DIR --piles DIR [--rounds R]] BENCH_DIR SITE_DIR N...
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer } from './serve.mjs';
import { findChromium, launchChromium } from './browser.mjs';

const args = process.argv.slice(2);
const option = (name) => {
  const at = args.indexOf(name);
  return at < 0 ? undefined : args.splice(at, 2)[1];
};
const box2dDir = option('--box2d');
const pilesDir = option('--piles');
const rounds = Number(option('--rounds') ?? 3);
const [benchDir, siteDir, ...sizes] = args;
if (!benchDir || !siteDir || sizes.length === 0 || !(rounds >= 1) || !box2dDir !== !pilesDir) {
  console.error('usage: node step_bench.mjs [--box2d DIR --piles DIR [--rounds R]] BENCH_DIR SITE_DIR N...');
  process.exit(2);
}

// box2d-wasm's page, its module and its piles are served beside the bench page.
const extra = {};
if (box2dDir) {
  extra['/box2d_step.html'] = join(dirname(fileURLToPath(import.meta.url)), 'box2d_step.html');
  for (const f of ['Box2D.js', 'Box2D.wasm', 'Box2D.simd.js', 'Box2D.simd.wasm'])
    extra[`/box2d/${f}`] = join(box2dDir, f);
  for (const n of sizes) extra[`/pile_${n}.json`] = join(pilesDir, `pile_${n}.json`);
}
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];

const profile = await mkdtemp(join(tmpdir(), 'sugarfall-bench-'));
const bench = await startServer(benchDir, 0, extra);
const site = await startServer(siteDir);
const browser = await launchChromium(findChromium(), profile);
try {
  const page = await browser.newPage();
  // Loads the page and resolves to the first JSON line it prints on the console.
  const figure = async (address, what) => {
    const line = new Promise((resolve) => {
      page.on('console', function listen(msg) {
        if (msg.text().startsWith('{')) {
          page.off('console', listen);
          resolve(msg.text());
        }
      });
    });
    await page.goto(address);
    const text = await Promise.race([line, new Promise((_, no) =>
      setTimeout(() => no(new Error(`${what} gave no figure in 120 s`)), 120000))]);
    const r = JSON.parse(text);
    if (r.error) throw new Error(`${what}: ${r.error}`);
    return r;
  };
  for (const n of sizes) {
    if (!box2dDir) {
      console.log(JSON.stringify(await figure(`${bench.url}index.html?n=${n}`, `the ${n}-body pile`)));
      continue;
    }
    // In turn, so a busy moment on the machine falls on both sides alike.
    const ours = [], theirs = [], theirsSimd = [];
    let last;
    for (let i = 0; i < rounds; i++) {
      last = await figure(`${bench.url}index.html?n=${n}`, `the ${n}-body pile`);
      ours.push(last.step_us);
      theirs.push((await figure(`${bench.url}box2d_step.html?n=${n}`, `box2d-wasm's ${n}-body pile`)).step_us);
      theirsSimd.push(
        (await figure(`${bench.url}box2d_step.html?n=${n}&simd=1`, `box2d-wasm's ${n}-body pile (SIMD)`)).step_us);
    }
    console.log(JSON.stringify({ ...last, step_us: median(ours), rounds: ours }));
    console.log(JSON.stringify({ engine: 'box2d-wasm', n: Number(n), simd: false, steps: last.steps,
                                 step_us: median(theirs), rounds: theirs }));
    console.log(JSON.stringify({ engine: 'box2d-wasm', n: Number(n), simd: true, steps: last.steps,
                                 step_us: median(theirsSimd), rounds: theirsSimd }));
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
