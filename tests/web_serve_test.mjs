// The site server hands out only regular files whose real path is inside the site: links
// leading out, FIFOs and folders are "not found", and a FIFO never holds a request up.
// usage: node tests/web_serve_test.mjs   (exits 0 when every case holds)
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const { startServer } = await import(join(here, '../tools/web/serve.mjs'));

const top = mkdtempSync(join(tmpdir(), 'sugarfall_serve_test_'));
const site = join(top, 'site');
mkdirSync(join(site, 'sub'), { recursive: true });
writeFileSync(join(site, 'index.html'), '<p>the page</p>');
writeFileSync(join(site, 'sub', 'game.js'), 'inside');
writeFileSync(join(top, 'secret.txt'), 'outside the site');
symlinkSync(join(top, 'secret.txt'), join(site, 'out.txt'));
symlinkSync('/etc/passwd', join(site, 'passwd'));
symlinkSync(top, join(site, 'up'));
symlinkSync(join(site, 'sub', 'game.js'), join(site, 'in.js'));
symlinkSync(join(site, 'loop'), join(site, 'loop'));
execFileSync('mkfifo', [join(site, 'fifo.data')]);

const { server, url } = await startServer(site, 0);
let failed = 0;
const cases = [
  ['index.html', 200, '<p>the page</p>'],
  ['', 200, '<p>the page</p>'],
  ['sub/game.js', 200, 'inside'],
  ['in.js', 200, 'inside'],  // a link that stays inside the site
  ['out.txt', 404],
  ['passwd', 404],
  ['up/secret.txt', 404],
  ['%2e%2e/secret.txt', 404],
  ['sub', 404],
  ['loop', 404],
  ['fifo.data', 404],
  ['missing.js', 404],
];
for (const [path, code, body] of cases) {
  const res = await fetch(url + path, { signal: AbortSignal.timeout(5000) }).catch((e) => e);
  const got = res instanceof Error ? `no answer (${res.name})` : res.status;
  const text = res instanceof Error ? '' : await res.text();
  const ok = got === code && (body === undefined || text === body);
  if (!ok) {
    failed++;
    console.error(`FAIL /${path}: ${got} ${JSON.stringify(text.slice(0, 60))}, expected ${code}`);
  } else {
    console.log(`ok /${path}: ${got}`);
  }
}
server.close();
rmSync(top, { recursive: true, force: true });
process.exit(failed ? 1 : 0);
