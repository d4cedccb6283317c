// Serves the site on 127.0.0.1 with the headers its threads need (a cross-origin isolated
// page: COOP same-origin, COEP require-corp). Any static host can send the same two.
// usage: node serve.mjs SITE_DIR [PORT]   (port 0 picks a free one)
// As a module: startServer(dir, port, extra) resolves to { server, url }; `extra` maps
// URL paths to file paths served beside the site (the smoke test's script).
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.txt': 'text/plain; charset=utf-8', '.png': 'image/png', '.svg': 'image/svg+xml',
};

export function startServer(dir, port = 0, extra = {}) {
  const root = resolve(dir);
  const server = createServer(async (req, res) => {
    const send = (code, body, headers = {}) => {
      res.writeHead(code, {
        'Cross-Origin-Opener-Policy': 'same-origin',
        'Cross-Origin-Embedder-Policy': 'require-corp',
        'Cross-Origin-Resource-Policy': 'same-origin',
        'Cache-Control': 'no-cache',
        ...headers,
      });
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
    if (!file) {
      file = normalize(join(root, path));
      // Nothing outside the site folder is served, whatever the address says.
      if (file !== root && !file.startsWith(root + sep)) return send(404, 'not found');
    }
    try {
      if (!(await stat(file)).isFile()) return send(404, 'not found');
      const body = await readFile(file);
      send(200, req.method === 'HEAD' ? undefined : body, {
        'Content-Type': types[extname(file)] || 'application/octet-stream',
        'Content-Length': body.length,
      });
    } catch {
      send(404, 'not found');
    }
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => {
      ok({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error('usage: node serve.mjs SITE_DIR [PORT]');
    process.exit(2);
  }
  try {
    const { url } = await startServer(dir, Number(port ?? 8080));
    console.log(`Sugarfall is served at ${url}index.html (Ctrl+C stops)`);
  } catch (e) {
    console.error(`serve: cannot listen on 127.0.0.1:${port ?? 8080}: ${e.code || e.message}` +
                  (e.code === 'EADDRINUSE' ? ' (the port is taken; name another: ./web serve PORT)' : ''));
    process.exit(1);
  }
}
