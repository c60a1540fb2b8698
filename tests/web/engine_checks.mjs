// The page's checks that every engine runs (chromium.test.mjs,
// firefox.test.mjs, webkit.test.mjs): the deterministic scripts with both
// modules against the native build's hashes, and the controls, on one page
// load per module, with any error the page reports failing the test. Each
// engine's file gives launch(), from engines.mjs, whose open() gives a driver
// of these calls:
//   open(url)                  the page loaded, at the viewport's size
//   evaluate(fn, arg)          fn(arg) in the page, awaited
//   click(id)                  a real click on the element
//   move(x, y)                 the pointer to (x, y) in the viewport
//   down(), up()               the left button pressed, let go, where the pointer is
//   clickAt(x, y)              a real click of the left button at (x, y)
//   press(key)                 a real key press: 'Escape' or a letter
//   close()                    the session ended
// The environment as page.test.mjs has it: VANTREL_SITE, VANTREL_REPLAY.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { serve } from '../../web/serve.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const hooks = readFileSync(join(here, 'page_hooks.mjs'), 'utf8');
const scripts = ['free-flight', 'held-pull', 'homing-cancel'];
export const viewport = { width: 640, height: 360 };
const kWaitMs = 20000;

// The native build's hashes of a script's text, "quit" last when it quit.
export function nativeRun(text) {
  const dir = mkdtempSync(join(tmpdir(), 'vantrel-engines-'));
  try {
    writeFileSync(join(dir, 'script.txt'), text);
    return execFileSync(process.env.VANTREL_REPLAY, [join(dir, 'script.txt')], { encoding: 'utf8' })
      .trim().split('\n');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The site, and beside its page one that runs as a browser without wasm
// SIMD would: its validate refuses the page's probe, so the scalar module loads.
export function siteWithScalarPage() {
  const dir = mkdtempSync(join(tmpdir(), 'vantrel-engines-site-'));
  cpSync(process.env.VANTREL_SITE, dir, { recursive: true });
  const page = readFileSync(join(dir, 'index.html'), 'utf8');
  const noSimd = '<script>WebAssembly.validate = () => false;</script>\n';
  writeFileSync(join(dir, 'scalar.html'), page.replace('<script type="module"', `${noSimd}<script type="module"`));
  return dir;
}

// Errors the page reports: uncaught ones, refused promises and console.error.
function listenForErrors() {
  window.vantrelErrors = [];
  const note = (text) => window.vantrelErrors.push(String(text));
  window.addEventListener('error', (event) => note(event.message));
  window.addEventListener('unhandledrejection', (event) => note(event.reason?.message ?? event.reason));
  const error = console.error.bind(console);
  console.error = (...args) => { note(args.join(' ')); error(...args); };
}

function injectHooks(text) {
  const script = document.createElement('script');
  script.type = 'module';
  script.textContent = text;
  document.head.append(script);
}

export async function waitFor(driver, fn, arg, what) {
  const started = Date.now();
  for (;;) {
    if (await driver.evaluate(fn, arg)) return;
    if (Date.now() - started > kWaitMs) throw new Error(`waited ${kWaitMs} ms for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// The page at url, ready, with the hooks (window.vantrel) injected; prepare,
// if given, runs in the page before it has loaded.
export async function openWithHooks(engine, url, prepare = null) {
  const driver = await engine.open(url);
  if (prepare !== null) await driver.evaluate(prepare);
  await waitFor(driver, () => ['ready', 'failed'].includes(document.body.dataset.state), null, 'the page to load');
  assert.equal(await driver.evaluate(() => document.body.dataset.state), 'ready',
    await driver.evaluate(() => document.getElementById('message').textContent));
  await driver.evaluate(injectHooks, hooks);
  await waitFor(driver, () => Boolean(window.vantrel), null, 'the hooks');
  return driver;
}

// The run's end as end() leaves it, before anything after it (leaving full
// screen resizes the page, which draws the picture afresh at the new size).
function watchForTheEnd() {
  window.vantrelEnd = null;
  const observer = new MutationObserver(() => {
    observer.disconnect();
    const { ended, frames, width, height } = window.vantrel.state();
    window.vantrelEnd = { ended, frames, width, height, hash: window.vantrel.canvasHash() };
  });
  observer.observe(document.getElementById('title'), { childList: true, characterData: true, subtree: true });
}

async function theEnd(driver) {
  await waitFor(driver, () => window.vantrelEnd !== null, null, 'the run to end');
  return driver.evaluate(() => window.vantrelEnd);
}

const pictureHash = ({ width, height }) => nativeRun(`size ${width} ${height}\nshow\n`)[0];

const state = (driver) => driver.evaluate(() => window.vantrel.state());
// The state as a frame leaves it, read in the same animation frame: the size
// the canvas covers cannot change between the page's frame and this.
const frameState = (driver) => driver.evaluate(() =>
  new Promise((resolve) => requestAnimationFrame(() => resolve(window.vantrel.state()))));
const canvasHash = (driver) => driver.evaluate(() => window.vantrel.canvasHash());
const framesAtLeast = (driver, n) =>
  waitFor(driver, (count) => window.vantrel.state().frames >= count, n, `${n} frames`);

async function startRun(driver) {
  await driver.click('start');
  await waitFor(driver, () => window.vantrel.state().running, null, 'the run to start');
}

// A check's run stopped, whatever the check left it doing, and full screen left.
async function stopRun(driver) {
  await driver.evaluate(() => {
    if (window.vantrel.state().running) window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
  });
  await waitFor(driver, () => document.fullscreenElement === null, null, 'full screen to be left');
}

// Some engines settle requestFullscreen(), and fire fullscreenchange, before
// the page has its full-screen size (WebKitGTK, now and then, on a busy
// machine): here every engine's promise settles at once, before any of it.
function settleFullScreenAtOnce() {
  const request = Element.prototype.requestFullscreen;
  window.vantrelRestoreFullScreen = () => { Element.prototype.requestFullscreen = request; };
  Element.prototype.requestFullscreen = function (options) {
    request.call(this, options).catch(() => {});
    return Promise.resolve();
  };
}

const runSize = ({ width, height }) => ({ width, height });

// The attractor trails the pointer: the smoothing truncates, so it may stop
// up to 9 pixels short.
export function assertTrails(attractor, pointer) {
  assert.ok(Math.abs(attractor.x - pointer.x) <= 9 && Math.abs(attractor.y - pointer.y) <= 9,
    `attractor ${JSON.stringify(attractor)}, pointer ${JSON.stringify(pointer)}`);
}
// Full screen settled: the page covers its whole window (WebKit, Firefox) or
// the screen its driver emulates (Chromium).
const inFullScreen = (driver) => waitFor(driver, () => document.fullscreenElement !== null &&
  ((innerWidth === outerWidth && innerHeight === outerHeight) ||
   (innerWidth === screen.width && innerHeight === screen.height)),
null, 'the page to cover its window in full screen');

// The shares of lit pixels (any channel over 40) in the squares of 40 pixels
// around each point, on the canvas.
function litShares(points) {
  const context = document.getElementById('screen').getContext('2d');
  return points.map(({ x, y }) => {
    const { data } = context.getImageData(x - 20, y - 20, 40, 40);
    let lit = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] > 40 || data[i + 1] > 40 || data[i + 2] > 40) ++lit;
    }
    return lit / (data.length / 4);
  });
}

// Whether each element (by id) is shown: laid out, and not made invisible.
const shown = (driver, ids) => driver.evaluate((list) => list.map((id) => {
  const element = document.getElementById(id);
  return element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';
}), ids);

// The checks of one engine, which launch() starts and whose driver it gives.
export function engineChecks(name, launch) {
  describe(name, () => {
    let site;
    let server;
    let engine;
    const natives = new Map();
    before(async () => {
      site = siteWithScalarPage();
      server = await serve(site);
      for (const script of scripts) {
        natives.set(script, nativeRun(readFileSync(join(here, 'sessions', `${script}.txt`), 'utf8')));
      }
      engine = await launch();
    });
    after(async () => {
      await engine?.close();
      await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
      if (site) rmSync(site, { recursive: true, force: true });
    });

    for (const [module, pageName] of [['simd', ''], ['scalar', 'scalar.html']]) {
      describe(`the ${module} module`, () => {
        let driver;
        // One page load for all the checks of the module; each check leaves it
        // between runs, and any error it reported fails the check.
        before(async () => {
          driver = await openWithHooks(engine, `http://127.0.0.1:${server.address().port}/${pageName}`,
            listenForErrors);
        });
        after(async () => { await driver?.close(); });
        const check = (what, body) => test(what, async () => {
          try {
            await body();
          } catch (error) {
            await stopRun(driver).catch(() => {});
            throw error;
          }
          assert.deepEqual(await driver.evaluate(() => window.vantrel.state().running), false, 'a run is left going');
          assert.deepEqual(await driver.evaluate(() => window.vantrelErrors.splice(0)),
            [], 'the page reported errors');
        });

        check(`loads the ${module} module and shows the built-in picture with its choices`, async () => {
          const s = await state(driver);
          assert.equal(s.module, await driver.evaluate((kind) => window.vantrel.modules[kind], module));
          assert.equal(s.running, false);
          assert.deepEqual(runSize(s), s.covers, 'the picture is the size of the page');
          assert.equal(await canvasHash(driver), pictureHash(s));
          assert.deepEqual(await shown(driver, ['start', 'capture', 'choose', 'message']), [true, true, true, false]);
        });

        for (const script of scripts) {
          check(`${script}: the canvas hashes equal the native build's`, async () => {
            const text = readFileSync(join(here, 'sessions', `${script}.txt`), 'utf8');
            const web = await driver.evaluate((t) => window.vantrel.session(t), text);
            const native = natives.get(script);
            assert.ok(native.length > 100, `${native.length} frames`);
            assert.deepEqual(web, native);
          });
        }

        check('a script the grammar refuses is refused in the page as natively', async () => {
          const error = await driver.evaluate(() => {
            try {
              window.vantrel.session('size 32 16\nframes 10 16 extra\n');
              return '';
            } catch (e) {
              return e.message;
            }
          });
          assert.equal(error, 'script: line 2: the wrong count of numbers for: frames');
        });

        if (module === 'scalar') return;

        // The run is the size of the screen it covers, from its first frame
        // to its last, however early full screen says it is on.
        check('the run is the size of the screen, the swarm follows the pointer, and a key re-forms the picture exactly', async () => {
          await driver.evaluate(settleFullScreenAtOnce);
          try {
            await startRun(driver);
          } finally {
            await driver.evaluate(() => window.vantrelRestoreFullScreen());
          }
          const started = await frameState(driver);
          assert.deepEqual(runSize(started), started.covers, 'the run as it starts');
          await inFullScreen(driver);
          await framesAtLeast(driver, (await state(driver)).frames + 5);
          const settled = await frameState(driver);
          assert.deepEqual(runSize(settled), settled.covers, 'the run in full screen');
          const { width, height } = settled;
          const target = { x: Math.round(width / 4), y: Math.round(height / 3) };
          // Sixty frames from the move, whatever waiting for full screen took:
          // the attractor closes nine tenths of the way in about twenty.
          const moved = (await state(driver)).frames;
          await driver.move(target.x, target.y);
          await framesAtLeast(driver, moved + 60);
          const s = await state(driver);
          assertTrails(s.attractor, target);
          assert.notEqual(await canvasHash(driver), pictureHash(s));
          await driver.evaluate(watchForTheEnd);
          await driver.press('a');
          const end = await theEnd(driver);
          assert.equal(end.ended, 'home');
          assert.equal(end.hash, pictureHash(end));
          // And the page offers another run.
          assert.deepEqual(await driver.evaluate(() => [document.getElementById('title').textContent,
            document.getElementById('start').textContent]), ['vantrel: the picture is back together', 'Start again']);
        });

        // The run goes full screen, and there the engine takes the first
        // Escape to leave full screen: the run must stop on it all the same.
        check('Escape in full screen stops at once and shows the picture as it was', async () => {
          await startRun(driver);
          await driver.move(100, 300);
          await framesAtLeast(driver, 20);
          assert.ok(await driver.evaluate(() => document.fullscreenElement !== null), 'the run is in full screen');
          await driver.evaluate(watchForTheEnd);
          await driver.press('Escape');
          const end = await theEnd(driver);
          assert.equal(end.ended, 'escape');
          assert.equal(end.hash, pictureHash(end));
          // No frame runs after it, not even the homing the key would otherwise start.
          await driver.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
          assert.equal((await state(driver)).frames, end.frames);
          assert.deepEqual(await shown(driver, ['panel']), [true]);
          assert.match(await driver.evaluate(() => document.getElementById('title').textContent), /^vantrel\b.*stopped/i);
          await waitFor(driver, () => document.fullscreenElement === null, null, 'full screen to be left');
        });

        // Leaving full screen by the browser's own way (here the page's call)
        // stops the run as Escape does.
        check('leaving full screen stops the run as Escape does', async () => {
          await startRun(driver);
          await inFullScreen(driver);
          await driver.move(100, 300);
          await framesAtLeast(driver, 20);
          await driver.evaluate(watchForTheEnd);
          await driver.evaluate(() => document.exitFullscreen());
          const end = await theEnd(driver);
          assert.equal(end.ended, 'escape');
          assert.equal(end.hash, pictureHash(end));
          await waitFor(driver, () => document.fullscreenElement === null, null, 'full screen to be left');
        });

        // Held, the particles bunch up under the pointer; let go after over a
        // second, that is a long press: one homing frame, then free flight.
        // A short click then sends them home.
        check('the held pull gathers the swarm under the pointer, and a short click re-forms the picture exactly', async () => {
          await startRun(driver);
          await inFullScreen(driver);
          const { width, height } = await frameState(driver);
          const near = { x: Math.round(width / 4), y: Math.round(height / 2) };
          const far = { x: Math.round(width * 3 / 4), y: Math.round(height / 2) };
          await driver.move(near.x, near.y);
          await driver.down();
          const since = (await state(driver)).frames;
          await new Promise((resolve) => setTimeout(resolve, 1200));
          await framesAtLeast(driver, since + 90);
          const [lit, away] = await driver.evaluate(litShares, [near, far]);
          assert.ok(lit > 0.5 && lit > 2 * away, `lit near ${JSON.stringify(near)} ${lit}, away ${away}`);
          await driver.up();
          await waitFor(driver, () => window.vantrel.state().homingFrames === 0, null, 'the homing frame');
          assert.equal((await state(driver)).running, true, 'the long press ended the run');
          await driver.evaluate(watchForTheEnd);
          await driver.clickAt(far.x, far.y);
          const end = await theEnd(driver);
          assert.equal(end.ended, 'home');
          assert.equal(end.hash, pictureHash(end));
          await waitFor(driver, () => document.fullscreenElement === null, null, 'full screen to be left');
        });
      });
    }

    // Opened as a file, an engine may refuse the page its module (Chromium
    // and WebKit do not run the module script; an engine could run it and
    // refuse its fetch), or run it whole (Firefox): the page then runs, or
    // says how to open it, with or without a script.
    test('opened as a file, it runs or says how to open it', async () => {
      const driver = await engine.open(pathToFileURL(join(site, 'index.html')).href);
      try {
        // 'ready', or the text shown where the page says why not ('' while it says nothing).
        const says = () => (document.body.dataset.state === 'ready' ? 'ready'
          : ['unstarted', 'message'].map((id) => document.getElementById(id))
            .filter((element) => element.getClientRects().length > 0 && getComputedStyle(element).visibility === 'visible')
            .map((element) => element.textContent).join(' '));
        await waitFor(driver, says, null, 'the page to run or say something');
        const what = await driver.evaluate(says);
        if (what !== 'ready') assert.match(what, /web server.*scripts\/web/s);
      } finally {
        await driver.close();
      }
    });
  });
}
