// The game in a real browser: Debian's headless Chromium, driven by playwright-core, plays the web build
// served from this machine. The native program's headless run is the reference: its screenshots and its
// summary (scene and store) at the same game times.
//
// Needs the native build (build/default) and the web build (build/web/web); tools/web_test.sh makes both.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const pageDir = path.join(root, 'build/web/web');
const program = path.join(root, 'build/default/desktop/panipuri');
const FRAME = 1 / 60;

let server, address, browser, scratch;

// The page's files, served on 127.0.0.1 at a port of the system's choosing.
function serve(dir) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                  '.data': 'application/octet-stream', '.txt': 'text/plain' };
  return new Promise((resolve) => {
    const s = http.createServer((req, res) => {
      const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
      const file = path.join(dir, name === '/' ? 'index.html' : name);
      if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                           'Cache-Control': 'no-store' });
      fs.createReadStream(file).pipe(res);
    });
    s.listen(0, '127.0.0.1', () => resolve(s));
  });
}

function findChromium() {
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium on PATH');
}

// The native program headless: its summary line, with screenshots at the given times.
function nativeRun(args) {
  const out = execFileSync(program, ['--headless', '--lang', 'en', ...args], { encoding: 'utf8',
                                                                                stdio: ['ignore', 'pipe', 'ignore'] });
  return JSON.parse(out.trim().split('\n').pop());
}

before(async () => {
  assert.ok(fs.existsSync(path.join(pageDir, 'panipuri.wasm')), 'the web build is missing: run tools/web_test.sh');
  assert.ok(fs.existsSync(program), 'the native program is missing: run tools/web_test.sh');
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'panipuri-web-test-'));
  server = await serve(pageDir);
  address = `http://127.0.0.1:${server.address().port}/`;
  // launch() starts Chromium on a fresh profile folder of its own.
  browser = await chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
           '--autoplay-policy=no-user-gesture-required'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

// A page of a fresh browser profile, with every console error and uncaught exception gathered.
async function openGame(query, options = {}) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, ...options });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(address + query);
  await page.waitForFunction(() => window.panipuri && window.panipuri.ready());
  return { context, page, errors };
}

// Steps the manual clock to game time t (the first frame ending at or after it).
async function advanceTo(page, t) {
  return page.evaluate((t) => panipuri.advance(Math.max(0, t - panipuri.time())), t);
}

// Compares the canvas with a PNG, both decoded by the browser: the mean difference of a channel (0..255)
// and the share of pixels that differ by more than 32 in some channel.
async function compareCanvas(page, pngFile) {
  const url = 'data:image/png;base64,' + fs.readFileSync(pngFile).toString('base64');
  return page.evaluate(async (url) => {
    const canvas = document.getElementById('game');
    const image = new Image();
    image.src = url;
    await image.decode();
    const other = document.createElement('canvas');
    other.width = canvas.width;
    other.height = canvas.height;
    const oc = other.getContext('2d');
    oc.drawImage(image, 0, 0, other.width, other.height);
    const a = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const b = oc.getImageData(0, 0, other.width, other.height).data;
    let sum = 0, off = 0;
    for (let i = 0; i < a.length; i += 4) {
      let worst = 0;
      for (let c = 0; c < 3; ++c) {
        const d = Math.abs(a[i + c] - b[i + c]);
        sum += d;
        worst = Math.max(worst, d);
      }
      if (worst > 32) ++off;
    }
    return { mean: sum / (a.length / 4 * 3), off: off / (a.length / 4), width: image.width };
  }, url);
}

// A design point of the game (origin bottom left) on the page.
const onPage = (x, y) => [x, 768 - y];

async function tap(page, x, y) {
  await page.mouse.move(...onPage(x, y));
  await page.mouse.down();
  await page.evaluate((f) => panipuri.advance(f), FRAME);
  await page.mouse.up();
}

// Down, a move every frame along the line, up with the last move: as the program's script plays a drag.
async function drag(page, x1, y1, x2, y2, seconds) {
  const n = Math.max(1, Math.round(seconds / FRAME));
  await page.mouse.move(...onPage(x1, y1));
  await page.mouse.down();
  for (let i = 1; i <= n; ++i) {
    await page.evaluate((f) => panipuri.advance(f), FRAME);
    await page.mouse.move(...onPage(x1 + (x2 - x1) * i / n, y1 + (y2 - y1) * i / n));
  }
  await page.mouse.up();
}

// The autoplay's touches from the Main screen to the end of the Shopping stage.
const SHOPPING = [
  [12, 'tap', 733, 581], [13.5, 'tap', 50.54, 710.27], [15, 'tap', 310, 650], [17, 'tap', 860, 115],
  [19, 'tap', 670, 382], [21.5, 'tap', 671, 603],
  ...[[245, 362], [150, 367], [419, 364], [351, 365], [518, 365], [167, 478], [327, 483], [507, 479],
      [512, 220], [334, 223], [164, 212]].map(([x, y], i) => [22.2 + 2 * i, 'drag', x, y, 787, 297, 0.3]),
];

test('the first screens look as the native program draws them', async () => {
  const times = [1, 4.5, 12.5];
  const shots = times.map((t) => ['--screenshot', `${t}:${path.join(scratch, `first-${t}.png`)}`]).flat();
  nativeRun(['--seconds', '13', ...shots]);
  const { context, page, errors } = await openGame('?clock=manual&lang=en');
  assert.equal(await page.evaluate(() => panipuri.scene()), 'Loading_Screen');
  for (const t of times) {
    await advanceTo(page, t);
    const d = await compareCanvas(page, path.join(scratch, `first-${t}.png`));
    assert.equal(d.width, 1024);
    assert.ok(d.mean < 2 && d.off < 0.01, `at ${t} s the canvas differs: ${JSON.stringify(d)}`);
  }
  assert.equal(await page.evaluate(() => panipuri.scene()), 'MainScreen');
  assert.deepEqual(errors, []);
  await context.close();
});

test('pointer events play from the Main screen through the Shopping stage, and the progress survives a reload',
     async () => {
  const reference = nativeRun(['--autoplay', '--seconds', '49']);
  const { context, page, errors } = await openGame('?clock=manual&lang=en');
  for (const [t, kind, ...args] of SHOPPING) {
    await advanceTo(page, t);
    if (kind === 'tap') await tap(page, ...args); else await drag(page, ...args);
  }
  await advanceTo(page, 49);
  const played = await page.evaluate(() => panipuri.summary());
  assert.equal(played.scene, reference.scene);
  assert.deepEqual(played.store, reference.store);
  assert.ok(played.store.panipuri_level >= 2, 'the Shopping stage opened the next one');

  // A reload starts the game again from the store the browser kept.
  await page.reload();
  await page.waitForFunction(() => window.panipuri && window.panipuri.ready());
  await advanceTo(page, 12);
  const reloaded = await page.evaluate(() => panipuri.summary());
  assert.equal(reloaded.scene, 'MainScreen');
  for (const [key, value] of Object.entries(played.store)) assert.equal(reloaded.store[key], value, key);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a kept store that is cut short or garbled keeps its well-formed entries', async () => {
  const { context, page, errors } = await openGame('?clock=manual&lang=en');
  await page.evaluate(() => localStorage.setItem('panipuri.store',
    'panipuri-store 1\nlvl=1\npanipuri_level=3\nnot a line\nset_language=x\ntemp=1\nchack_lock_level=2\nrate='));
  await page.reload();
  await page.waitForFunction(() => window.panipuri && window.panipuri.ready());
  const store = (await page.evaluate(() => panipuri.summary())).store;
  assert.equal(store.panipuri_level, 3);
  assert.equal(store.set_language, undefined, 'a garbled value is not read');
  assert.equal(store.chack_lock_level, 2);
  assert.equal(store.rate, undefined, 'a last line cut short is not read');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the autoplay reaches the last stage and home with the store of the native autoplay', async () => {
  const reference = nativeRun(['--autoplay']);
  const { context, page, errors } = await openGame('?autoplay&clock=manual&lang=en');
  await page.evaluate(() => panipuri.advance(280));
  const played = await page.evaluate(() => panipuri.summary());
  assert.equal(played.scene, reference.scene);
  assert.deepEqual(played.store, reference.store);
  // The autoplay leaves the player's own progress alone.
  assert.equal(await page.evaluate(() => localStorage.getItem('panipuri.store')), null);
  assert.deepEqual(errors, []);
  await context.close();
});

test('on the real clock the game runs at 60 frames a second, on a 4:3 canvas that touch plays', async () => {
  const { context, page, errors } = await openGame('?lang=en', { viewport: { width: 1000, height: 600 },
                                                                 hasTouch: true, isMobile: true });
  const box = await page.locator('#game').boundingBox();
  assert.ok(Math.abs(box.width - 800) < 1 && Math.abs(box.height - 600) < 1, JSON.stringify(box));
  assert.ok(Math.abs(box.x - 100) < 1 && Math.abs(box.y) < 1, JSON.stringify(box));
  await page.waitForTimeout(1500);
  const [t, frames] = await page.evaluate(() => [panipuri.time(), panipuri.frames()]);
  assert.ok(t > 0.7 && t < 2.5, `game time ${t} after 1.5 s`);
  assert.ok(Math.abs(frames - t * 60) < 1.5, `${frames} frames in ${t} s`);
  // Past the Loading screen, a touch on Play opens the Level screen.
  await page.waitForFunction(() => panipuri.scene() === 'MainScreen' && panipuri.time() > 12.5, null,
                             { timeout: 20000 });
  const [x, y] = onPage(860, 115);
  await page.touchscreen.tap(box.x + x * box.width / 1024, box.y + y * box.height / 768);
  await page.waitForFunction(() => panipuri.scene() === 'LevelScreen', null, { timeout: 5000 });
  assert.deepEqual(errors, []);
  await context.close();
});
