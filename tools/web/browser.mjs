// The machine's Chromium under puppeteer-core, for the smoke test and the web benchmark,
// and a small PNG reader for looking at its screenshots.
import { accessSync, constants } from 'node:fs';
import { delimiter, join } from 'node:path';
import { inflateSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

// CHROMIUM when set, else the first chromium (or chromium-browser) on PATH.
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = join(dir, name);
      try {
        accessSync(file, constants.X_OK);
        return file;
      } catch {}
    }
  }
  throw new Error('no chromium on PATH (install Debian\'s chromium, or set CHROMIUM)');
}

export function launchChromium(executablePath, userDataDir) {
  const args = [
    // WebGL through SwiftShader: there is no GPU on a test machine.
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    // Nothing on the network but the local server.
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-quic', '--no-first-run', '--no-default-browser-check',
    // The page keeps running at full rate while nobody looks at it.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
  ];
  // Chromium refuses to start as root inside its sandbox; ordinary users keep it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath, userDataDir, headless: true, args });
}

// Headless Chromium lets a page's sound play with no gesture at all. This gives the page a
// player's browser instead: every audio context starts suspended, and only the page's own
// resume() (which the game calls at the first click, tap or key) lets it play.
export function holdSoundUntilGesture(page) {
  return page.evaluateOnNewDocument(() => {
    const Real = window.AudioContext || window.webkitAudioContext;
    if (!Real) return;
    class Held extends Real {
      constructor(...args) {
        super(...args);
        this.suspend();
      }
    }
    window.AudioContext = window.webkitAudioContext = Held;
  });
}

// Decodes an 8-bit RGB or RGBA PNG (what Chromium's screenshots are) into RGBA pixels.
export function readPng(buffer) {
  let pos = 8;
  let width = 0, height = 0, colourType = 0;
  const data = [];
  while (pos < buffer.length) {
    const length = buffer.readUInt32BE(pos);
    const type = buffer.toString('latin1', pos + 4, pos + 8);
    const body = buffer.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6) || body[12] !== 0) {
        throw new Error('only 8-bit RGB or RGBA PNGs without interlacing are read here');
      }
      colourType = body[9];
    } else if (type === 'IDAT') {
      data.push(body);
    }
    pos += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const bpp = colourType === 6 ? 4 : 3;
  const stride = width * bpp;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let x = 0; x < stride; x++) {
      const a = x >= bpp ? out[x - bpp] : 0, b = up[x], c = x >= bpp ? up[x - bpp] : 0;
      let v = src[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[x] = v & 0xff;
    }
  }
  const pixels = Buffer.alloc(width * height * 4);
  for (let i = 0, j = 0; i < width * height; i++, j += bpp) {
    pixels[i * 4] = rows[j];
    pixels[i * 4 + 1] = rows[j + 1];
    pixels[i * 4 + 2] = rows[j + 2];
    pixels[i * 4 + 3] = bpp === 4 ? rows[j + 3] : 255;
  }
  return { width, height, pixels };
}
