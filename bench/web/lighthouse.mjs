// Lighthouse (pinned in package.json) on the site served by tools/web/serve.mjs, with its
// mobile preset: an emulated phone, a simulated slow 4G link and a 4x slower CPU. Writes
// one goal line per category (scores 0 to 100), the median of RUNS runs (default 3).
// usage: node lighthouse.mjs SITE_DIR GOALS_FILE [RUNS]   (CHROMIUM names the browser)
import { appendFileSync } from 'node:fs';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import lighthouse from 'lighthouse';
import * as chromeLauncher from 'chrome-launcher';
import { startServer } from '../../tools/web/serve.mjs';
import { findChromium } from '../../tools/web/browser.mjs';

const [site, goals, runsArg] = process.argv.slice(2);
if (!site || !goals) {
  console.error('usage: node lighthouse.mjs SITE_DIR GOALS_FILE [RUNS]');
  process.exit(2);
}
const runs = Number(runsArg || 3);
const categories = [
  ['performance', 'lighthouse_performance', '>=90'],
  ['accessibility', 'lighthouse_accessibility', '>=95'],
  ['best-practices', 'lighthouse_best_practices', '100'],
  ['seo', 'lighthouse_seo', '>=95'],
];

const work = await mkdtemp(join(tmpdir(), 'sugarfall-lighthouse-'));
const served = await startServer(site, 0);
const flags = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
               '--disable-background-networking', '--disable-component-update', '--no-first-run'];
if (process.getuid?.() === 0) flags.push('--no-sandbox');
await mkdir(join(work, 'profile'));
const chrome = await chromeLauncher.launch({
  chromePath: findChromium(), chromeFlags: flags, userDataDir: join(work, 'profile'),
});
const scores = Object.fromEntries(categories.map(([id]) => [id, []]));
const notes = [];
try {
  for (let i = 0; i < runs; i++) {
    const result = await lighthouse(`${served.url}index.html`, {
      port: chrome.port, output: 'json', logLevel: 'error',
      onlyCategories: categories.map(([id]) => id),
    });
    for (const [id] of categories) scores[id].push(Math.round(result.lhr.categories[id].score * 100));
    if (i === 0) {
      const a = result.lhr.audits;
      notes.push(`LCP ${a['largest-contentful-paint'].displayValue}, TBT ${a['total-blocking-time'].displayValue}, ` +
                 `FCP ${a['first-contentful-paint'].displayValue}, SI ${a['speed-index'].displayValue}, ` +
                 `CLS ${a['cumulative-layout-shift'].displayValue}, ${a['total-byte-weight'].displayValue}`);
      for (const [id] of categories) {
        for (const ref of result.lhr.categories[id].auditRefs) {
          const audit = a[ref.id];
          if (ref.weight > 0 && audit.score !== null && audit.score < 0.9) {
            notes.push(`  ${id}: ${audit.id} ${audit.score} ${audit.displayValue || ''}`);
            for (const item of (audit.details?.items || []).slice(0, 2)) {
              if (item.node?.snippet) notes.push(`    ${item.node.snippet}`);
            }
          }
        }
      }
    }
  }
} finally {
  await chrome.kill();
  served.server.close();
  await rm(work, { recursive: true, force: true });
}
for (const line of notes) console.log(line);
for (const [id, name, limit] of categories) {
  const v = [...scores[id]].sort((a, b) => a - b);
  const median = v[Math.floor(v.length / 2)];
  console.log(`${name}=${median} goal=${limit}   (${runs} runs: ${v.join(', ')})`);
  appendFileSync(goals, `${name}=${median} goal=${limit}\n`);
}
