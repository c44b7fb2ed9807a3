// Measures the page as a player meets it, in Debian's headless Chromium: the page's weight (every file it
// loads, gzipped as a web server sends it), the first frame and the whole asset pack on emulated Fast 3G
// from a cold start, and the
// main thread's time per frame on WebGL at DPR 3 on a phone against the 2D canvas's software frame at
// 1024 x 768. Prints a Markdown table (web/README.md keeps the last one).
//
// Usage: node tests/web/measure.mjs   (after tools/web_test.sh or tools/web.sh --build-only)
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const pageDir = path.join(root, 'build/web/web');
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.txt': 'text/plain',
                '.data': 'application/octet-stream', '.png': 'image/png', '.webmanifest': 'application/manifest+json' };

// A static server that gzips what it sends, as a web host does; it counts the bytes it sent.
const sent = new Map();
const gzipped = new Map();
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const file = path.join(pageDir, name === '/' ? 'index.html' : name);
  if (!file.startsWith(pageDir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  if (!gzipped.has(file)) gzipped.set(file, zlib.gzipSync(fs.readFileSync(file), { level: 9 }));
  const body = gzipped.get(file);
  sent.set(name, body.length);
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                       'Content-Encoding': 'gzip', 'Content-Length': body.length, 'Cache-Control': 'no-store' });
  res.end(body);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const address = `http://127.0.0.1:${server.address().port}/`;

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
});

// DevTools' "Fast 3G": 562.5 ms of latency, 1.44 Mbit/s down, 675 kbit/s up.
const FAST_3G = { offline: false, latency: 562.5, downloadThroughput: 1.6 * 1024 * 1024 / 8 * 0.9,
                  uploadThroughput: 750 * 1024 / 8 * 0.9 };

async function firstFrame() {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', FAST_3G);
  sent.clear();
  const started = Date.now();
  await page.goto(address + '?lang=en');
  await page.waitForFunction(() => window.Module && Module.calledRun && panipuri.frames() > 0, null,
                             { timeout: 120000, polling: 50 });
  const seconds = (Date.now() - started) / 1000;
  // The files the page loads by its first frame.
  const bytes = [...sent.values()].reduce((a, b) => a + b, 0);
  const files = [...sent.entries()].map(([n, b]) => `${n.replace(/^\//, '') || 'index.html'} ${(b / 1024).toFixed(0)} KiB`);
  // Then the rest of the pack (the service worker's copies come after it).
  await page.waitForFunction(() => panipuri.ready(), null, { timeout: 120000, polling: 50 });
  const whole = (Date.now() - started) / 1000;
  const allBytes = [...sent.values()].reduce((a, b) => a + b, 0);
  await context.close();
  return { seconds, bytes, files, whole, allBytes };
}

async function frameCost(query, viewport, deviceScaleFactor) {
  const context = await browser.newContext({ viewport, deviceScaleFactor, hasTouch: true, isMobile: viewport.width < 900 });
  const page = await context.newPage();
  await page.goto(address + query);
  await page.waitForFunction(() => window.panipuri && window.panipuri.ready());
  // The Main screen's animations, 4 s of frames (the cost of the last 240).
  await page.waitForFunction(() => panipuri.scene() === 'MainScreen' && panipuri.time() > 16, null, { timeout: 30000 });
  const [cost, renderer, size] = await page.evaluate(() => [panipuri.frameCost(), panipuri.renderer(),
    [document.getElementById('game').width, document.getElementById('game').height]]);
  await context.close();
  return { cost, renderer, size };
}

const load = await firstFrame();
const gl = await frameCost('?lang=en', { width: 844, height: 390 }, 3);
const software = await frameCost('?lang=en&renderer=software', { width: 1024, height: 768 }, 1);
const total = fs.readdirSync(pageDir).filter((n) => /\.[0-9a-f]{12}\.|^index\.html$|^sw\.js$/.test(n))
  .reduce((sum, n) => sum + zlib.gzipSync(fs.readFileSync(path.join(pageDir, n)), { level: 9 }).length, 0);
await browser.close();
server.close();

const mb = (n) => (n / 1024 / 1024).toFixed(2) + ' MiB';
console.log('| what | figure |');
console.log('|---|---|');
console.log(`| what the page loads by its first frame, gzipped | ${mb(load.bytes)} (${load.files.join(', ')}) |`);
console.log(`| the page's weight with the whole asset pack, gzipped | ${mb(load.allBytes)} |`);
console.log(`| every file the worker keeps, gzipped (the icons and manifest too) | ${mb(total)} |`);
console.log(`| first frame on emulated Fast 3G, cold start | ${load.seconds.toFixed(1)} s |`);
console.log(`| the whole asset pack in on emulated Fast 3G (the game waits for it at 9.9 s of game time) | ${load.whole.toFixed(1)} s |`);
console.log(`| main thread a frame, ${gl.renderer} at DPR 3 on an 844 x 390 phone (${gl.size.join(' x ')} pixels) | ${gl.cost.toFixed(2)} ms |`);
console.log(`| main thread a frame, the software frame on a 2D canvas, 1024 x 768 at DPR 1 | ${software.cost.toFixed(2)} ms |`);
