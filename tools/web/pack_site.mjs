// The site's last step: gives every file of the build a name that carries its content hash
// (so a host may keep them for a year), writes what the page must know up front into
// index.html (each file's name and size, for one loading bar; the page's texts in every
// language), writes the service worker and the web app manifest, and puts a Brotli and a
// gzip copy beside every file for hosts (./web serve among them) that send those.
// usage: node pack_site.mjs SITE_DIR SOURCE_ROOT
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, renameSync, statSync, unlinkSync, writeFileSync } from 'node:fs';
import { basename, extname, join } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const [site, root] = process.argv.slice(2);
if (!site || !root) {
  console.error('usage: node pack_site.mjs SITE_DIR SOURCE_ROOT');
  process.exit(2);
}

// The faces the game asks for by name when it needs one (site.sh copies them in).
const FACES = readdirSync(site).filter((name) => name.endsWith('.otf')).sort();
// Files the page and the program load, by the names the build gives them.
const HASHED = [...FACES, 'page.js', 'page_phone.js', 'page_access.js', 'sugarfall.js', 'sugarfall.wasm',
                'sugarfall.worker.js', 'sugarfall-data.js', 'sugarfall.data', 'icon-192.png', 'icon-512.png',
                'icon-maskable-512.png', 'apple-touch-icon.png', 'favicon.svg', 'cjdict.dat'];
// Fetched only when the game asks (page.js): the service worker keeps them once fetched,
// and takes them over from the build before, but does not fetch them at its install.
const ON_DEMAND = ['cjdict.dat', ...FACES];
// The manifest's icons: the browser fetches them when it installs the app (the service
// worker keeps what it fetched); play, online or offline, never needs them.
const INSTALL_ONLY = ['icon-192.png', 'icon-512.png', 'icon-maskable-512.png'];
// What the browser loads before the game's first frame, for the page's loading bar.
const LOADED = ['sugarfall.wasm', 'sugarfall.data', 'sugarfall.js', 'sugarfall-data.js',
                'sugarfall.worker.js'];

// Old compressed copies go first: they are made again below.
for (const name of readdirSync(site)) {
  if (name.endsWith('.br') || name.endsWith('.gz')) unlinkSync(join(site, name));
}

const files = {};
for (const name of HASHED) {
  const path = join(site, name);
  const body = readFileSync(path);
  const hash = createHash('sha256').update(body).digest('hex').slice(0, 12);
  const ext = extname(name);
  const hashed = `${basename(name, ext)}.${hash}${ext}`;
  renameSync(path, join(site, hashed));
  files[name] = { url: hashed, bytes: body.length };
}
const build = createHash('sha256').update(JSON.stringify(files)).digest('hex').slice(0, 12);

// The page's own texts, from the game's language files, and each file's language code.
const languageDir = join(root, 'resources', 'Localization');
const codes = {
  English: 'en', Korean: 'ko', Chinese: 'zh', Russian: 'ru', Dutch: 'nl', Taiwan: 'zh-TW',
  Spanish: 'es', Japanese: 'ja', Portuguese: 'pt', Greece: 'el', Swedish: 'sv', Ukrainian: 'uk',
  Netherlands: 'nl-NL', Italian: 'it', Turkish: 'tr', Poland: 'pl', French: 'fr',
  Thailand: 'th', Romania: 'ro', Indonesian: 'id',
};
const texts = {};
for (const [language, code] of Object.entries(codes)) {
  const items = JSON.parse(readFileSync(join(languageDir, language), 'utf8')).items;
  const table = {};
  for (const { key, value } of items) {
    if (key.startsWith('web.') || key === 'desktop.summary') table[key] = value;
  }
  texts[code] = table;
}
const english = texts.en;

const page = {
  build,
  files: Object.fromEntries(Object.entries(files).map(([k, v]) => [k, v.url])),
  bytes: Object.fromEntries(LOADED.map((k) => [k, files[k].bytes])),
  texts,
};
const escapeHtml = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');
let html = readFileSync(join(site, 'index.html'), 'utf8');
const replace = (from, to) => {
  if (!html.includes(from)) throw new Error(`pack_site: index.html lacks ${from}`);
  html = html.split(from).join(to);
};
replace('<!-- site -->', `<script>self.sugarfallSite = ${JSON.stringify(page).replace(/</g, '\\u003c')};</script>`);
replace('"page.js"', `"${files['page.js'].url}"`);
replace('"page_phone.js"', `"${files['page_phone.js'].url}"`);
replace('"page_access.js"', `"${files['page_access.js'].url}"`);
replace('"favicon.svg"', `"${files['favicon.svg'].url}"`);
replace('"apple-touch-icon.png"', `"${files['apple-touch-icon.png'].url}"`);
replace('@DESCRIPTION@', escapeHtml(english['desktop.summary']));
writeFileSync(join(site, 'index.html'), html);

// The colours are the loading screen's: its cream background and the cherry of the title.
const manifest = {
  id: './',
  name: 'Sugarfall',
  short_name: 'Sugarfall',
  description: english['desktop.summary'],
  lang: 'en',
  start_url: './index.html',
  scope: './',
  display: 'fullscreen',
  display_override: ['fullscreen', 'standalone'],
  orientation: 'portrait',
  background_color: '#fff4e4',
  theme_color: '#fff4e4',
  categories: ['games'],
  icons: [
    { src: files['icon-192.png'].url, sizes: '192x192', type: 'image/png', purpose: 'any' },
    { src: files['icon-512.png'].url, sizes: '512x512', type: 'image/png', purpose: 'any' },
    { src: files['icon-maskable-512.png'].url, sizes: '512x512', type: 'image/png', purpose: 'maskable' },
  ],
};
writeFileSync(join(site, 'manifest.webmanifest'), JSON.stringify(manifest, null, 2) + '\n');

const cached = ['./', 'index.html', 'manifest.webmanifest',
                ...Object.entries(files).filter(([k]) => !ON_DEMAND.includes(k) && !INSTALL_ONLY.includes(k))
                  .map(([, f]) => f.url)];
const onDemand = ON_DEMAND.map((k) => files[k].url);
const sw = readFileSync(join(root, 'platform', 'host', 'web', 'sw.js'), 'utf8')
  .replace("'@BUILD@'", JSON.stringify(build))
  .replace('@FILES@', JSON.stringify(cached))
  .replace('@ON_DEMAND@', JSON.stringify(onDemand));
writeFileSync(join(site, 'sw.js'), sw);

// Compressed copies, and the build's record of every file and its sizes (./web test and
// bench/run read it).
const report = { build, files: {} };
for (const name of readdirSync(site).sort()) {
  const path = join(site, name);
  if (!statSync(path).isFile() || name === 'site.json') continue;
  const body = readFileSync(path);
  const br = brotliCompressSync(body, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: 11,
      [constants.BROTLI_PARAM_LGWIN]: 24,
      [constants.BROTLI_PARAM_SIZE_HINT]: body.length,
    },
  });
  const gz = gzipSync(body, { level: 9 });
  writeFileSync(path + '.br', br);
  writeFileSync(path + '.gz', gz);
  report.files[name] = { bytes: body.length, br: br.length, gz: gz.length };
}
const logical = Object.fromEntries(Object.entries(files).map(([k, v]) => [k, v.url]));
writeFileSync(join(site, 'site.json'), JSON.stringify({ ...report, names: logical }, null, 2) + '\n');
const total = (key) => Object.values(report.files).reduce((n, f) => n + f[key], 0);
console.log(`web: site packed (build ${build}): ${total('bytes')} bytes, ${total('br')} with Brotli`);
