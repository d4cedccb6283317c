// Serves the site on 127.0.0.1 as a good static host would: the headers its threads need
// (a cross-origin isolated page: COOP same-origin, COEP require-corp), the build's Brotli or
// gzip copy of a file when the browser takes it (Content-Encoding), a year's caching for
// the files whose names carry a content hash, and an ETag on the rest, so a page that has
// not changed answers 304.
// usage: node serve.mjs SITE_DIR [PORT] [--plain]   (port 0 picks a free one; --plain sends
//        none of the isolation headers, as most free static hosts do)
// As a module: startServer(dir, port, extra, { isolation, compression }) resolves to
// { server, url, stats, setSite }; `extra` maps URL paths to file paths served beside the
// site (the smoke test's script); `stats.bytes` counts the body bytes sent; setSite(dir)
// serves another folder from then on.
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { constants } from 'node:fs';
import { open, readFile, realpath } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.txt': 'text/plain; charset=utf-8', '.png': 'image/png', '.svg': 'image/svg+xml',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json', '.otf': 'font/otf',
};
const HASHED = /\.[0-9a-f]{12}\.[a-z0-9]+$/;

// The encodings the browser takes, best first, of those the build made.
function encodings(header) {
  const taken = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (q && Number(q.slice(2)) === 0) continue;
    taken.add(name);
  }
  return [['br', '.br'], ['gzip', '.gz']].filter(([name]) => taken.has(name));
}

// The bytes of a regular file whose real path (every link followed) is inside root (itself
// a real path), or null: a link leading out of the site, a FIFO, a folder or a device is
// never served. The file is opened without following a last link (the real path has none)
// and without blocking, then looked at through its descriptor, so nothing can be swapped
// in between.
async function readInside(root, file) {
  let real;
  try {
    real = await realpath(file);
  } catch {
    return null;
  }
  if (real !== root && !real.startsWith(root + sep)) return null;
  let handle;
  try {
    handle = await open(real, constants.O_RDONLY | constants.O_NOFOLLOW | constants.O_NONBLOCK);
    if (!(await handle.stat()).isFile()) return null;
    return await handle.readFile();
  } catch {
    return null;
  } finally {
    await handle?.close();
  }
}

export function startServer(dir, port = 0, extra = {}, { isolation = true, compression = true } = {}) {
  let root = resolve(dir);
  const stats = { bytes: 0, requests: 0 };
  const server = createServer(async (req, res) => {
    stats.requests++;
    const send = (code, body, headers = {}) => {
      res.writeHead(code, {
        ...(isolation ? {
          'Cross-Origin-Opener-Policy': 'same-origin',
          'Cross-Origin-Embedder-Policy': 'require-corp',
          'Cross-Origin-Resource-Policy': 'same-origin',
        } : {}),
        'Cache-Control': 'no-cache',
        ...headers,
      });
      if (body) stats.bytes += body.length;
      res.end(body);
    };
    if (req.method !== 'GET' && req.method !== 'HEAD') return send(405, 'method not allowed');
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch {
      return send(400, 'bad address');
    }
    if (path.endsWith('/')) path += 'index.html';
    let file = extra[path];
    // A file the caller named is read as it is; the site's only when it is inside the site.
    let read = (name) => readFile(name).catch(() => null);
    if (!file) {
      file = normalize(join(root, path));
      // Nothing outside the site folder is served, whatever the address or a link says.
      if (file !== root && !file.startsWith(root + sep)) return send(404, 'not found');
      const realRoot = await realpath(root).catch(() => root);
      read = (name) => readInside(realRoot, name);
    }
    try {
      const plainBody = await read(file);
      if (!plainBody) return send(404, 'not found');
      const headers = {
        'Content-Type': types[extname(file)] || 'application/octet-stream',
        Vary: 'Accept-Encoding',
      };
      let body = null;
      if (compression) {
        for (const [name, suffix] of encodings(req.headers['accept-encoding'])) {
          body = await read(file + suffix);
          if (!body) continue;
          headers['Content-Encoding'] = name;
          break;
        }
      }
      if (!body) body = plainBody;
      headers['Content-Length'] = body.length;
      if (HASHED.test(file)) {
        headers['Cache-Control'] = 'public, max-age=31536000, immutable';
      } else {
        const tag = '"' + createHash('sha256').update(body).digest('base64url').slice(0, 22) +
          (headers['Content-Encoding'] ? '-' + headers['Content-Encoding'] : '') + '"';
        headers.ETag = tag;
        const asked = String(req.headers['if-none-match'] || '').split(',').map((t) => t.trim());
        if (asked.includes(tag)) {
          delete headers['Content-Length'];
          return send(304, undefined, headers);
        }
      }
      send(200, req.method === 'HEAD' ? undefined : body, headers);
    } catch {
      send(404, 'not found');
    }
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => {
      // setSite serves another folder at the same address (a new build deployed).
      const setSite = (next) => { root = resolve(next); };
      ok({ server, url: `http://127.0.0.1:${server.address().port}/`, stats, setSite });
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const argv = process.argv.slice(2);
  const plain = argv.includes('--plain');
  const [dir, port] = argv.filter((a) => a !== '--plain');
  if (!dir) {
    console.error('usage: node serve.mjs SITE_DIR [PORT] [--plain]');
    process.exit(2);
  }
  try {
    const { url } = await startServer(dir, Number(port ?? 8080), {}, { isolation: !plain });
    console.log(`Sugarfall is served at ${url}index.html (Ctrl+C stops)` +
                (plain ? ' without the isolation headers' : ''));
  } catch (e) {
    console.error(`serve: cannot listen on 127.0.0.1:${port ?? 8080}: ${e.code || e.message}` +
                  (e.code === 'EADDRINUSE' ? ' (the port is taken; name another: ./web serve PORT)' : ''));
    process.exit(1);
  }
}
