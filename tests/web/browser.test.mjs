// The game in a real browser: Debian's headless Chromium, driven by playwright-core, plays the web build
// served from this machine. The native program's headless run is the reference: its screenshots, its
// summary (scene and store) and its trace at the same game times.
//
// Needs the native build (build/default) and the web build (build/web/web); tools/web_test.sh makes both.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const pageDir = path.join(root, 'build/web/web');
const program = path.join(root, 'build/default/desktop/panipuri');
const FRAME = 1 / 60;
const run = promisify(execFile);

let server, address, browser, scratch;

// The page's files, served on 127.0.0.1 at a port of the system's choosing, as a plain static server
// would (no cache: every test starts from what the build made). `offline` answers nothing, as a closed
// network would, for the service worker's test.
const served = { offline: false, newVersion: false, holdGamePack: false, held: [] };
function serve(dir) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                  '.data': 'application/octet-stream', '.txt': 'text/plain', '.png': 'image/png',
                  '.webmanifest': 'application/manifest+json' };
  return new Promise((resolve) => {
    const s = http.createServer((req, res) => {
      if (served.offline) {
        req.socket.destroy();
        return;
      }
      const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
      // A slow network: the asset pack's second part comes only when the test lets it.
      if (served.holdGamePack && /^\/panipuri-game\.[0-9a-f]+\.data$/.test(name)) {
        served.held.push(() => { served.holdGamePack = false; s.emit('request', req, res); });
        return;
      }
      const file = path.join(dir, name === '/' ? 'index.html' : name);
      if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                           'Cache-Control': 'no-store' });
      // A new version of the page: a page that says so, and a worker whose version differs.
      if (served.newVersion && /\/(index\.html|sw\.js)$/.test(file)) {
        const text = fs.readFileSync(file, 'utf8');
        res.end(text.replace('<title>', '<meta name="version" content="new"><title>')
                    .replace(/const VERSION = '([0-9a-f]+)'/, "const VERSION = '$1new'"));
        return;
      }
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

// The native program headless: its summary line and, when asked, its trace. It runs beside the page's
// server (the probe may ask it), so it is never waited for synchronously.
async function nativeRun(args, traceFile) {
  const extra = traceFile ? ['--trace', traceFile] : [];
  const { stdout } = await run(program, ['--headless', '--lang', 'en', ...args, ...extra],
                               { encoding: 'utf8', maxBuffer: 64 << 20 });
  return JSON.parse(stdout.trim().split('\n').pop());
}

before(async () => {
  assert.ok(fs.existsSync(path.join(pageDir, 'index.html')), 'the web build is missing: run tools/web_test.sh');
  assert.ok(fs.existsSync(program), 'the native program is missing: run tools/web_test.sh');
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'panipuri-web-test-'));
  server = await serve(pageDir);
  address = `http://127.0.0.1:${server.address().port}/`;
  // launch() starts Chromium on a fresh profile folder of its own. No autoplay-policy switch: the sound
  // starts on the player's first touch, as in a browser out of the box.
  browser = await chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

// Chromium's own notes about its software GL (a read-back of the canvas for a screenshot stalls its
// pipeline) are the browser's, not the page's.
const browsersOwn = (text) => /^\[\.WebGL-[0-9a-fx]+\]GL Driver Message/.test(text);

// A page of the game, with every console warning and error and every uncaught exception gathered (but,
// when the network is meant to be gone, the failed request of the Loading screen's probe).
async function openPage(context, query, { offline = false } = {}) {
  const page = await context.newPage();
  const problems = [];
  page.on('console', (m) => {
    if (m.type() !== 'error' && m.type() !== 'warning') return;
    if (browsersOwn(m.text()) || (offline && /\/probe\.txt$/.test(m.location().url || ''))) return;
    problems.push(m.text());
  });
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.goto(address + query);
  await page.waitForFunction(() => window.panipuri && window.panipuri.ready(), null, { timeout: 30000 });
  return { page, problems };
}

// A page of a fresh browser profile.
async function openGame(query, options = {}) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, ...options });
  const { page, problems } = await openPage(context, query);
  return { context, page, problems };
}

// Waits until `condition` (run in the page, it may be async) holds, for at most 30 s.
async function until(page, condition, arg) {
  const deadline = Date.now() + 30000;
  while (!(await page.evaluate(condition, arg))) {
    if (Date.now() > deadline) throw new Error('waited 30 s for ' + condition);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Steps the manual clock to game time t (the first frame ending at or after it).
async function advanceTo(page, t) {
  return page.evaluate((t) => panipuri.advance(Math.max(0, t - panipuri.time())), t);
}

// Steps the manual clock to game time t and compares the frame drawn then with a PNG, both decoded by the
// browser and laid on a 2D canvas of the PNG's size in the same task (a WebGL canvas keeps its picture
// only until the page is next shown): the mean difference of a channel (0..255) and the share of pixels
// that differ by more than 32 in some channel.
async function compareFrameAt(page, t, pngFile) {
  const url = 'data:image/png;base64,' + fs.readFileSync(pngFile).toString('base64');
  return page.evaluate(async ({ url, t }) => {
    const image = new Image();
    image.src = url;
    await image.decode();
    panipuri.advance(Math.max(0, t - panipuri.time()));
    const take = (source) => {
      const c = document.createElement('canvas');
      c.width = image.width;
      c.height = image.height;
      const context = c.getContext('2d');
      context.drawImage(source, 0, 0, c.width, c.height);
      return context.getImageData(0, 0, c.width, c.height).data;
    };
    const a = take(document.getElementById('game'));
    const b = take(image);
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
  }, { url, t });
}

// Input at a design point of the game (origin bottom left), at the canvas's box on the page.
async function pagePoint(page, x, y) {
  const box = await page.locator('#game').boundingBox();
  return [box.x + x * box.width / 1024, box.y + (768 - y) * box.height / 768];
}

// The mouse, or a finger through the browser's touch input (pointer events of type touch).
function mouseOf(page) {
  return {
    down: async (x, y) => { await page.mouse.move(x, y); await page.mouse.down(); },
    move: (x, y) => page.mouse.move(x, y),
    up: () => page.mouse.up(),
  };
}
async function fingerOf(page) {
  const cdp = await page.context().newCDPSession(page);
  let at = [0, 0];
  const send = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  return {
    down: (x, y) => { at = [x, y]; return send('touchStart', [{ x, y }]); },
    move: (x, y) => { at = [x, y]; return send('touchMove', [{ x, y }]); },
    up: () => send('touchEnd', []),
    where: () => at,
  };
}

async function tap(page, hand, x, y) {
  await hand.down(...await pagePoint(page, x, y));
  await page.evaluate((f) => panipuri.advance(f), FRAME);
  await hand.up();
}

// Down, a move every frame along the line, up with the last move: as the program's script plays a drag.
async function drag(page, hand, x1, y1, x2, y2, seconds) {
  const n = Math.max(1, Math.round(seconds / FRAME));
  await hand.down(...await pagePoint(page, x1, y1));
  for (let i = 1; i <= n; ++i) {
    await page.evaluate((f) => panipuri.advance(f), FRAME);
    await hand.move(...await pagePoint(page, x1 + (x2 - x1) * i / n, y1 + (y2 - y1) * i / n));
  }
  await hand.up();
}

// The autoplay's touches from the Main screen to the end of the Shopping stage.
const SHOPPING = [
  [12, 'tap', 733, 581], [13.5, 'tap', 50.54, 710.27], [15, 'tap', 310, 650], [17, 'tap', 860, 115],
  [19, 'tap', 670, 382], [21.5, 'tap', 671, 603],
  ...[[245, 362], [150, 367], [419, 364], [351, 365], [518, 365], [167, 478], [327, 483], [507, 479],
      [512, 220], [334, 223], [164, 212]].map(([x, y], i) => [22.2 + 2 * i, 'drag', x, y, 787, 297, 0.3]),
];

async function playShopping(page, hand, touches = SHOPPING) {
  for (const [t, kind, ...args] of touches) {
    await advanceTo(page, t);
    if (kind === 'tap') await tap(page, hand, ...args); else await drag(page, hand, ...args);
  }
}

test('the first screens look as the native program draws them, on WebGL 2, WebGL 1 and the 2D canvas', async () => {
  const times = [1, 4.5, 12.5];
  const shots = times.map((t) => ['--screenshot', `${t}:${path.join(scratch, `first-${t}.png`)}`]).flat();
  await nativeRun(['--seconds', '13', ...shots]);
  // A browser without WebGL 2, or without WebGL at all.
  const withoutContexts = (kinds) => {
    const make = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kinds.includes(kind) ? null : make.call(this, kind, ...rest);
    };
  };
  // The GPU draws the same pictures with its own filtering: its edges may differ by a little more.
  for (const [renderer, query, missing, meanBound, offBound] of [
    ['webgl2', '', [], 2.5, 0.02],
    ['webgl1', '', ['webgl2'], 2.5, 0.02],
    ['software', '', ['webgl2', 'webgl', 'experimental-webgl'], 2, 0.01],
    ['software', '&renderer=software', [], 2, 0.01],
  ]) {
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
    if (missing.length) await context.addInitScript(withoutContexts, missing);
    const { page, problems } = await openPage(context, '?clock=manual&lang=en' + query);
    assert.equal(await page.evaluate(() => panipuri.renderer()), renderer);
    assert.equal(await page.evaluate(() => panipuri.scene()), 'Loading_Screen');
    for (const t of times) {
      const d = await compareFrameAt(page, t, path.join(scratch, `first-${t}.png`));
      assert.equal(d.width, 1024);
      assert.ok(d.mean < meanBound && d.off < offBound, `${renderer}: at ${t} s the canvas differs: ${JSON.stringify(d)}`);
    }
    assert.equal(await page.evaluate(() => panipuri.scene()), 'MainScreen');
    assert.deepEqual(problems, []);
    await context.close();
  }
});

test('the Loading screen plays from the pack\'s first part; the game waits at its end for the rest', async () => {
  await nativeRun(['--seconds', '5', '--screenshot', `4.5:${path.join(scratch, 'loading-4.5.png')}`]);
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  served.holdGamePack = true;
  try {
    const page = await context.newPage();
    const problems = [];
    page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') if (!browsersOwn(m.text())) problems.push(m.text()); });
    await page.goto(address + '?clock=manual&lang=en');
    await page.waitForFunction(() => window.Module && Module.calledRun && panipuri.frames() >= 0);
    await until(page, () => document.getElementById('loading').hidden);
    const d = await compareFrameAt(page, 4.5, path.join(scratch, 'loading-4.5.png'));
    assert.ok(d.mean < 2.5 && d.off < 0.02, `at 4.5 s the canvas differs: ${JSON.stringify(d)}`);
    // The clock stops just before the Loading screen ends, and the loading bar is back.
    const t = await page.evaluate(() => panipuri.advance(8));
    assert.ok(t > 9.85 && t < 9.95, `held at ${t}`);
    assert.equal(await page.evaluate(() => [panipuri.scene(), panipuri.ready()].join()), 'Loading_Screen,false');
    assert.equal(await page.locator('#loading').isVisible(), true);
    served.held.splice(0).forEach((go) => go());
    await page.waitForFunction(() => panipuri.ready());
    assert.equal(await page.locator('#loading').isVisible(), false);
    await advanceTo(page, 12);
    assert.equal(await page.evaluate(() => panipuri.scene()), 'MainScreen');
    assert.deepEqual(problems, [], 'no picture was missing');
  } finally {
    served.holdGamePack = false;
    served.held.splice(0).forEach((go) => go());
  }
  await context.close();
});

test('the canvas is drawn at the screen\'s own pixels and fills the window, or keeps its aspect when asked',
     async () => {
  const cases = [
    // viewport, device pixel ratio, ?keep-aspect, the canvas's box on the page
    [{ width: 1024, height: 768 }, 1, false, [0, 0, 1024, 768]],
    [{ width: 1440, height: 900 }, 2, false, [0, 0, 1440, 900]],
    [{ width: 844, height: 390 }, 3, false, [0, 0, 844, 390]],
    [{ width: 1180, height: 820 }, 2, true, [43.33, 0, 1093.33, 820]],
    [{ width: 1000, height: 600 }, 1.5, true, [100, 0, 800, 600]],
  ];
  for (const [viewport, ratio, keepAspect, [x, y, w, h]] of cases) {
    const { context, page, problems } = await openGame('?clock=manual&lang=en' + (keepAspect ? '&keep-aspect' : ''),
                                                       { viewport, deviceScaleFactor: ratio });
    await advanceTo(page, 1);
    const box = await page.locator('#game').boundingBox();
    const what = `${JSON.stringify(viewport)} at ${ratio}`;
    for (const [got, want] of [[box.x, x], [box.y, y], [box.width, w], [box.height, h]])
      assert.ok(Math.abs(got - want) < 1, `${what}: box ${JSON.stringify(box)}`);
    const backing = await page.evaluate(() => [document.getElementById('game').width, document.getElementById('game').height]);
    assert.deepEqual(backing, [Math.round(w * ratio), Math.round(h * ratio)], what);
    // The frame drawn at that size, and the bars (the page, not the canvas) take no touch.
    const drawn = await page.evaluate(() => panipuri.summary().time);
    assert.ok(drawn > 0.9, what);
    if (keepAspect) {
      const bar = await page.evaluate(() => document.elementFromPoint(5, 5).id);
      assert.notEqual(bar, 'game', `${what}: the bar is the canvas`);
    }
    assert.deepEqual(problems, []);
    await context.close();
  }
});

test('the mouse plays from the Main screen through the Shopping stage, and the progress survives a reload',
     async () => {
  const reference = await nativeRun(['--autoplay', '--seconds', '49']);
  const { context, page, problems } = await openGame('?clock=manual&lang=en');
  await playShopping(page, mouseOf(page));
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
  assert.deepEqual(problems, []);
  await context.close();
});

test('a finger plays the Shopping stage on a phone and a tablet held either way; an upright phone asks to be turned',
     async () => {
  const reference = await nativeRun(['--autoplay', '--seconds', '49']);
  // The last good is dragged slowly (1.5 s instead of 0.3 s): the stage waits for it.
  const slow = SHOPPING.map((e, i) => (i === SHOPPING.length - 1 ? [...e.slice(0, 6), 1.5] : e));
  const cases = [
    // name, viewport, device pixel ratio, the touches
    ['phone, landscape', { width: 844, height: 390 }, 3, SHOPPING],
    ['tablet, landscape', { width: 1180, height: 820 }, 2, slow],
    ['tablet, portrait', { width: 820, height: 1180 }, 2, SHOPPING],
  ];
  for (const [name, viewport, ratio, touches] of cases) {
    const { context, page, problems } = await openGame('?clock=manual&lang=en',
                                                       { viewport, deviceScaleFactor: ratio, hasTouch: true, isMobile: true });
    await playShopping(page, await fingerOf(page), touches);
    await advanceTo(page, touches === slow ? 52 : 49);
    const played = await page.evaluate(() => panipuri.summary());
    if (touches === slow) {
      assert.equal(played.store.panipuri_level, 2, name);
    } else {
      assert.equal(played.scene, reference.scene, name);
      assert.deepEqual(played.store, reference.store, name);
    }
    assert.deepEqual(problems, [], name);
    await context.close();
  }

  // An upright phone: the sign covers the game, which takes no touch meanwhile; turned, the game is back.
  const { context, page, problems } = await openGame('?clock=manual&lang=en',
                                                     { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                                       hasTouch: true, isMobile: true });
  await advanceTo(page, 17);
  const covered = await page.evaluate(() => {
    const sign = document.getElementById('turn');
    return [getComputedStyle(sign).display, sign.contains(document.elementFromPoint(200, 400)), sign.textContent.trim()];
  });
  assert.deepEqual(covered, ['flex', true, ''], 'the sign is a picture over the whole page');
  await tap(page, await fingerOf(page), 860, 115);
  await advanceTo(page, 18.5);
  assert.equal(await page.evaluate(() => panipuri.scene()), 'MainScreen', 'a touch on the sign reached the game');
  await page.setViewportSize({ width: 844, height: 390 });
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('turn')).display), 'none');
  await tap(page, await fingerOf(page), 860, 115);
  await advanceTo(page, 20);
  assert.equal(await page.evaluate(() => panipuri.scene()), 'LevelScreen');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a lost WebGL context, once the browser gives it back, starts the page again from the kept progress', async () => {
  const { context, page, problems } = await openGame('?clock=manual&lang=en');
  await playShopping(page, mouseOf(page), SHOPPING.slice(0, 3));
  await advanceTo(page, 16);
  await page.evaluate(() => {
    const lose = document.getElementById('game').getContext('webgl2').getExtension('WEBGL_lose_context');
    lose.loseContext();
    setTimeout(() => lose.restoreContext(), 200);
  });
  await page.waitForFunction(() => window.panipuri && window.panipuri.ready() && panipuri.time() === 0, null,
                             { timeout: 30000 });
  assert.equal(await page.evaluate(() => panipuri.renderer()), 'webgl2');
  assert.equal((await page.evaluate(() => panipuri.summary())).store.set_language, 1, 'the language chosen is kept');
  await advanceTo(page, 12);
  assert.equal(await page.evaluate(() => panipuri.scene()), 'MainScreen');
  // The browser says the context was lost, as it was asked to.
  assert.deepEqual(problems.filter((p) => !/CONTEXT_LOST_WEBGL/.test(p)), []);
  await context.close();
});

test('the screen is kept awake while the game plays, and let sleep once it has ended', async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  // The browser's wake lock, seen from the page: who asked for what, and what was let go.
  await context.addInitScript(() => {
    window.wakeLog = [];
    Object.defineProperty(navigator, 'wakeLock', { value: { request: async (kind) => {
      window.wakeLog.push('request ' + kind);
      const lock = new EventTarget();
      lock.release = async () => { window.wakeLog.push('release'); lock.dispatchEvent(new Event('release')); };
      return lock;
    } } });
  });
  const { page, problems } = await openPage(context, '?clock=manual&lang=en');
  await advanceTo(page, 13);
  assert.deepEqual(await page.evaluate(() => window.wakeLog), ['request screen']);
  await page.keyboard.press('Escape');
  await advanceTo(page, 13.2);
  await page.locator('#exit-yes').click();
  await advanceTo(page, 13.4);
  assert.deepEqual(await page.evaluate(() => window.wakeLog), ['request screen', 'release']);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a kept store that is cut short or garbled keeps its well-formed entries', async () => {
  const { context, page, problems } = await openGame('?clock=manual&lang=en');
  await page.evaluate(() => localStorage.setItem('panipuri.store',
    'panipuri-store 1\nlvl=1\npanipuri_level=3\nnot a line\nset_language=x\ntemp=1\nchack_lock_level=2\nrate='));
  await page.reload();
  await page.waitForFunction(() => window.panipuri && window.panipuri.ready());
  const store = (await page.evaluate(() => panipuri.summary())).store;
  assert.equal(store.panipuri_level, 3);
  assert.equal(store.set_language, undefined, 'a garbled value is not read');
  assert.equal(store.chack_lock_level, 2, 'a whole last line without its line end is read');
  assert.equal(store.rate, undefined, 'a last line cut short is not read');
  // Each line left out is a warning of the store's, and nothing else is.
  assert.deepEqual(problems.map((p) => p.replace(/ ignored: .*/, '')),
                   [4, 5, 8].map((n) => `store: /data/panipuri.store line ${n}`));
  await context.close();
});

test('two tabs never lower the progress: the second plays without saving and says so, whichever saves last',
     async () => {
  const kept = (page) => page.evaluate(() => /panipuri_level=(\d+)\n/.exec(localStorage.getItem('panipuri.store') || '')?.[1]);
  // first: the tab opened first; the other plays the Shopping stage (level 2) or picks a language (level 1).
  for (const order of ['the first tab saves last', 'the second tab saves last']) {
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
    const a = await openPage(context, '?clock=manual&lang=en');
    const b = await openPage(context, '?clock=manual&lang=en');
    assert.deepEqual(await Promise.all([a, b].map(({ page }) => page.evaluate(() => panipuri.holdsStore()))),
                     [true, false], order);
    assert.equal(await a.page.evaluate(() => document.getElementById('note').hidden), true);
    const note = await b.page.evaluate(() => {
      const n = document.getElementById('note');
      return n.hidden ? '' : n.textContent;
    });
    assert.match(note, /another tab/, 'the second tab says it does not save');
    // One tab plays the Shopping stage; the other opens the language popup and picks a language, a write.
    const [shopper, chooser] = order === 'the first tab saves last' ? [b, a] : [a, b];
    await playShopping(shopper.page, mouseOf(shopper.page));
    await advanceTo(shopper.page, 49);
    await playShopping(chooser.page, mouseOf(chooser.page), SHOPPING.slice(0, 3));
    await advanceTo(chooser.page, 16);
    const holder = order === 'the first tab saves last' ? chooser : shopper;
    const holderLevel = (await holder.page.evaluate(() => panipuri.summary())).store.panipuri_level;
    assert.equal(await kept(a.page), String(holderLevel), order);
    // A new tab, once both have gone, starts from the first tab's progress.
    await a.page.close();
    await b.page.close();
    const c = await openPage(context, '?clock=manual&lang=en');
    assert.equal(await c.page.evaluate(() => panipuri.holdsStore()), true, 'the lock is free again');
    assert.equal((await c.page.evaluate(() => panipuri.summary())).store.panipuri_level, holderLevel, order);
    for (const tab of [a, b, c]) assert.deepEqual(tab.problems, [], order);
    await context.close();
  }
});

test('Escape opens the game\'s own exit dialog in its language; no plays on, yes ends on a card that plays again',
     async () => {
  const { context, page, problems } = await openGame('?clock=manual&lang=fr');
  await advanceTo(page, 13);
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'fr');
  const dialog = page.locator('#exit');
  await page.locator('#game').focus();
  await page.keyboard.press('Escape');
  await advanceTo(page, 13.2);
  assert.equal(await dialog.isVisible(), true);
  assert.equal(await page.locator('#exit-question').textContent(), 'Quitter le jeu ?');
  // The frames go on while it is open.
  const before = await page.evaluate(() => panipuri.frames());
  await advanceTo(page, 14);
  assert.ok(await page.evaluate(() => panipuri.frames()) > before + 40);
  // Escape is its "no", and its release is no second back key.
  await page.keyboard.press('Escape');
  await advanceTo(page, 14.5);
  assert.equal(await dialog.isVisible(), false);
  assert.equal(await page.evaluate(() => panipuri.ended()), false);
  // Yes by the mouse.
  await page.keyboard.press('Escape');
  await advanceTo(page, 15);
  await page.locator('#exit-yes').click();
  await advanceTo(page, 15.2);
  assert.equal(await page.evaluate(() => panipuri.ended()), true);
  assert.equal(await page.locator('#end').isVisible(), true);
  assert.equal(await page.locator('#end-words').textContent(), 'Merci d’avoir joué !');
  assert.equal(await page.locator('#again').textContent(), 'Rejouer');
  await page.locator('#again').click();
  await page.waitForFunction(() => window.panipuri && window.panipuri.ready() && panipuri.scene() === 'Loading_Screen');
  assert.equal(await page.locator('#end').isVisible(), false);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the page is named, labelled and focusable in the game\'s language, with the game\'s icon and a full-screen button', async () => {
  const cases = [['?clock=manual&lang=de', 'de', 'ltr', 'Wird geladen…'], ['?clock=manual&lang=ar', 'ar', 'rtl', 'جارٍ التحميل…'],
                 ['?clock=manual&lang=it', 'en', 'ltr', 'Loading…']];
  for (const [query, lang, dir, loading] of cases) {
    const { context, page, problems } = await openGame(query);
    const seen = await page.evaluate(async () => {
      const canvas = document.getElementById('game');
      const icon = document.querySelector('link[rel=icon]');
      const image = new Image();
      image.src = icon.href;
      await image.decode();
      return { title: document.title, lang: document.documentElement.lang, dir: document.documentElement.dir,
               role: canvas.getAttribute('role'), name: canvas.getAttribute('aria-label'),
               loading: document.getElementById('loading-words').textContent, icon: [image.width, image.height] };
    });
    assert.deepEqual({ ...seen, name: undefined }, { title: 'Pani Puri', lang, dir, role: 'application', name: undefined,
                                                     loading, icon: [48, 48] }, query);
    assert.ok(seen.name.length > 5, query);
    // Reached by the keyboard, the canvas shows a ring.
    await page.keyboard.press('Tab');
    const ring = await page.evaluate(() => {
      const canvas = document.getElementById('game');
      const style = getComputedStyle(canvas);
      return [document.activeElement === canvas, style.outlineStyle, parseFloat(style.outlineWidth)];
    });
    assert.deepEqual(ring, [true, 'solid', 4], query);
    assert.deepEqual(problems, [], query);
    await context.close();
  }
  // The full-screen button, named in the game's language; hidden where the browser has no Fullscreen API.
  for (const supported of [true, false]) {
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
    if (!supported) await context.addInitScript(() => Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get: () => false }));
    const { page, problems } = await openPage(context, '?clock=manual&lang=es');
    const button = page.locator('#full-screen');
    assert.equal(await button.isVisible(), supported);
    if (supported) {
      assert.equal(await button.getAttribute('aria-label'), 'Pantalla completa');
      await button.click();
      await page.waitForFunction(() => document.fullscreenElement === document.documentElement);
      await button.click();
      await page.waitForFunction(() => document.fullscreenElement === null);
    }
    assert.deepEqual(problems, []);
    await context.close();
  }
  // The language chosen in the game (the popup's first, Arabic) is the page's from then on.
  const { context, page } = await openGame('?clock=manual&lang=en');
  await playShopping(page, mouseOf(page), SHOPPING.slice(0, 3));
  await advanceTo(page, 16);
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'ar');
  await context.close();
});

test('the autoplay plays the whole game with the native trace, byte for byte, and no console warning', async () => {
  const traceFile = path.join(scratch, 'native-trace.jsonl');
  // The page's probe asks the page's own server: the native run is given the same address.
  const reference = await nativeRun(['--autoplay', '--probe-url', address + 'probe.txt'], traceFile);
  const { context, page, problems } = await openGame('?autoplay&clock=manual&lang=en');
  // The native run waits for the probe's reply before its first frame; so does the manual clock here.
  await page.waitForFunction(() => !Module.panipuriFetches || Module.panipuriFetches.size === 0);
  await page.evaluate(() => panipuri.advance(280));
  const played = await page.evaluate(() => panipuri.summary());
  assert.equal(played.scene, reference.scene);
  assert.deepEqual(played.store, reference.store);
  const trace = await page.evaluate(() => panipuri.trace());
  const native = fs.readFileSync(traceFile, 'utf8');
  if (trace !== native) {
    const a = trace.split('\n'), b = native.split('\n');
    const i = a.findIndex((line, n) => line !== b[n]);
    assert.fail(`the traces part at line ${i + 1}:\n page:   ${a[i]}\n native: ${b[i]}`);
  }
  // The autoplay leaves the player's own progress alone.
  assert.equal(await page.evaluate(() => localStorage.getItem('panipuri.store')), null);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a recording made in the page replays natively to the same trace', async () => {
  // A finger on a phone at DPR 3: its points come through another drawing view than the native run's.
  const { context, page, problems } = await openGame('?clock=manual&lang=en&record&trace',
                                                     { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3,
                                                       hasTouch: true, isMobile: true });
  await page.waitForFunction(() => !Module.panipuriFetches || Module.panipuriFetches.size === 0);
  await playShopping(page, await fingerOf(page));
  await advanceTo(page, 49);
  const [script, trace] = await page.evaluate(() => [panipuri.script(), panipuri.trace()]);
  const scriptFile = path.join(scratch, 'recorded.script');
  const traceFile = path.join(scratch, 'replayed-trace.jsonl');
  fs.writeFileSync(scriptFile, script);
  assert.match(script, /--probe-url http:\/\/127\.0\.0\.1:\d+\/probe\.txt/, 'the replay command says the probe');
  await nativeRun(['--script', scriptFile, '--seconds', '49', '--probe-url', address + 'probe.txt'], traceFile);
  const native = fs.readFileSync(traceFile, 'utf8');
  if (trace !== native) {
    const a = trace.split('\n'), b = native.split('\n');
    const i = a.findIndex((line, n) => line !== b[n]);
    assert.fail(`the traces part at line ${i + 1}:\n page:   ${a[i]}\n native: ${b[i]}`);
  }
  assert.ok(trace.split('\n').filter((l) => l.includes('"ev":"input"')).length > 200, 'the trace has the touches');
  assert.deepEqual(problems, []);
  await context.close();
});

test('on the real clock the game runs at 60 frames a second, touch plays, and the first touch starts the sound',
     async () => {
  const { context, page, problems } = await openGame('?lang=en', { viewport: { width: 1000, height: 600 },
                                                                   hasTouch: true, isMobile: true });
  await page.waitForTimeout(1500);
  const [t, frames] = await page.evaluate(() => [panipuri.time(), panipuri.frames()]);
  assert.ok(t > 0.7 && t < 2.5, `game time ${t} after 1.5 s`);
  assert.ok(Math.abs(frames - t * 60) < 1.5, `${frames} frames in ${t} s`);
  assert.equal(await page.evaluate(() => Module.panipuriAudio.context), null, 'no sound before a touch');
  // Past the Loading screen, a touch on Play opens the Level screen.
  await page.waitForFunction(() => panipuri.scene() === 'MainScreen' && panipuri.time() > 12.5, null,
                             { timeout: 20000 });
  await page.touchscreen.tap(...await pagePoint(page, 860, 115));
  await page.waitForFunction(() => panipuri.scene() === 'LevelScreen', null, { timeout: 5000 });
  await page.waitForFunction(() => Module.panipuriAudio.context.state === 'running', null, { timeout: 5000 });
  assert.deepEqual(problems, []);
  await context.close();
});

test('installable and offline: the manifest and worker pass Chromium\'s check, and a reload offline plays',
     async () => {
  // A profile of its own on disk: Chromium installs nothing from an incognito window, as a new context is.
  const profile = fs.mkdtempSync(path.join(scratch, 'profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(), viewport: { width: 1024, height: 768 },
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  const { page, problems } = await openPage(context, '?clock=manual&lang=en', { offline: true });
  const cdp = await context.newCDPSession(page);
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  const manifest = await page.evaluate(async () => (await fetch(document.querySelector('link[rel=manifest]').href)).json());
  assert.equal(manifest.name, 'Pani Puri');
  assert.equal(manifest.display, 'standalone');
  assert.equal(manifest.orientation, 'landscape');
  assert.deepEqual(manifest.icons.map((i) => i.sizes), ['192x192', '512x512']);
  // Every file the page loads but itself, its worker and the probe carries a hash of its content.
  const loaded = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname));
  for (const name of loaded.filter((n) => !/\/(sw\.js|probe\.txt)$/.test(n)))
    assert.match(name, /\.[0-9a-f]{12}\.[a-z]+$/, name);
  // The worker has kept the files; then the network goes.
  await page.evaluate(() => navigator.serviceWorker.ready);
  await until(page, async () => (await caches.keys()).length === 1 &&
                               (await (await caches.open((await caches.keys())[0])).keys()).length >= 10);
  served.offline = true;
  try {
    await context.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => window.panipuri && window.panipuri.ready(), null, { timeout: 30000 });
    await advanceTo(page, 12);
    assert.equal(await page.evaluate(() => panipuri.scene()), 'MainScreen');
  } finally {
    served.offline = false;
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test('a new version is taken whole at the start after the one that finds it', async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const { page, problems } = await openPage(context, '?clock=manual&lang=en');
  const version = () => page.evaluate(() => document.querySelector('meta[name=version]')?.content || 'old');
  const stores = () => page.evaluate(async () => (await caches.keys()).sort());
  await page.evaluate(() => navigator.serviceWorker.ready);
  await until(page, async () => (await caches.keys()).length === 1);
  const [first] = await stores();
  served.newVersion = true;
  try {
    // This start still runs the version it has; the browser finds the new worker meanwhile, which keeps
    // the new files and drops the old.
    await page.reload();
    await page.waitForFunction(() => window.panipuri && window.panipuri.ready());
    assert.equal(await version(), 'old');
    await until(page, async (first) => {
      const names = await caches.keys();
      return names.length === 1 && names[0] === first + 'new';
    }, first);
    // The next start is the new version.
    await page.reload();
    await page.waitForFunction(() => window.panipuri && window.panipuri.ready());
    assert.equal(await version(), 'new');
    await advanceTo(page, 12);
    assert.equal(await page.evaluate(() => panipuri.scene()), 'MainScreen');
  } finally {
    served.newVersion = false;
  }
  assert.deepEqual(problems, []);
  await context.close();
});
