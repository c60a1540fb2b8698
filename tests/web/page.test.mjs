// The page's checks that only Chromium's driver can run here: Debian's
// Chromium, headless, driven by playwright-core (web/'s npm packages). What
// they need that WebKitGTK's WebDriver has not: a script run before the
// page's own (capture stand-ins, animation frames held by the test), requests
// routed, a device pixel ratio, a touch screen and a window size emulated,
// files handed to the picker, touch events sent through CDP. The checks every
// engine runs, Chromium among them, are engine_checks.mjs's. The hooks
// (page_hooks.mjs) are injected once a page is ready; the published site has none. Run by
// scripts/web --test, which builds the site and the native twin first and
// says where they are:
//   VANTREL_SITE            the static site to serve
//   VANTREL_REPLAY          web_replay, the native build of the same frames
//   VANTREL_CHROMIUM_PATH   the browser
//   VANTREL_SHOTS           where screenshots go (failures/ for failed tests)
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateSync, inflateSync } from 'node:zlib';
import { serve } from '../../web/serve.mjs';
import { assertTrails, nativeRun, viewport } from './engine_checks.mjs';

const { chromium } = createRequire(new URL('../../web/package.json', import.meta.url))('playwright-core');
const here = fileURLToPath(new URL('.', import.meta.url));
const hooks = readFileSync(join(here, 'page_hooks.mjs'), 'utf8');

const site = process.env.VANTREL_SITE;
const shots = process.env.VANTREL_SHOTS;

let server;
let browser;
let address;

before(async () => {
  server = await serve(site);
  address = `http://127.0.0.1:${server.address().port}/`;
  // Playwright passes --no-sandbox itself when it runs as root.
  browser = await chromium.launch({ executablePath: process.env.VANTREL_CHROMIUM_PATH });
});

after(async () => {
  await browser?.close();
  await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
});

// A test on a fresh page; when it fails, the page's last look is kept.
function pageTest(name, body, { contextOptions = {}, initScript = null } = {}) {
  test(name, async () => {
    const context = await browser.newContext({ viewport, deviceScaleFactor: 1, ...contextOptions });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    if (initScript) await page.addInitScript(initScript);
    try {
      await body(page);
      assert.deepEqual(errors, [], 'the page threw');
    } catch (error) {
      const dir = join(shots, 'failures');
      mkdirSync(dir, { recursive: true });
      await page.screenshot({ path: join(dir, `${name.replace(/[^a-z0-9]+/gi, '-')}.png`) }).catch(() => {});
      throw error;
    } finally {
      await context.close();
    }
  });
}

// Waits poll on a timer: some tests hold the page's animation frames, which
// Playwright's default polling would wait on too.
const poll = { polling: 50 };

// The page, ready, with its hooks.
async function openPage(page) {
  await page.goto(address);
  await page.waitForFunction(() => ['ready', 'failed'].includes(document.body.dataset.state), undefined, poll);
  const state = await page.evaluate(() => document.body.dataset.state);
  assert.equal(state, 'ready', await page.locator('#message').textContent());
  await page.addScriptTag({ type: 'module', content: hooks });
  await page.waitForFunction(() => window.vantrel, undefined, poll);
}

const state = (page) => page.evaluate(() => window.vantrel.state());
const canvasHash = (page) => page.evaluate(() => window.vantrel.canvasHash());
const framesAtLeast = (page, count) =>
  page.waitForFunction((n) => window.vantrel.state().frames >= n, count, poll);

// The demo's desktop at the page's size, as the native build draws it.
const pictureHash = () => nativeRun(`size ${viewport.width} ${viewport.height}\nshow\n`)[0];

async function startRun(page) {
  await page.click('#start');
  await page.waitForFunction(() => window.vantrel.state().running, undefined, poll);
}

// A run whose swarm has flown for 20 frames; the picture's hash from before it.
async function swarmingRun(page) {
  await openPage(page);
  const picture = await canvasHash(page);
  await startRun(page);
  await page.mouse.move(100, 300);
  await framesAtLeast(page, 20);
  return picture;
}

describe('the page', () => {
  // The run is the page's size in device pixels, up to 1920 x 1080 pixels'
  // worth; the pointer is found in the run's pixels whatever the scale.
  for (const [[width, height], scale, run] of [
    [[640, 360], 1, [640, 360]],
    [[640, 360], 2, [1280, 720]],
    [[1280, 720], 2, [1920, 1080]],
  ]) {
    pageTest(`${width}x${height} at ${scale} device pixels a pixel runs at ${run.join('x')}`, async (page) => {
      await openPage(page);
      await startRun(page);
      await page.mouse.move(width / 4, height / 4);
      await framesAtLeast(page, 60);
      const s = await state(page);
      assert.deepEqual([s.width, s.height], run);
      const want = { x: run[0] / 4, y: run[1] / 4 };
      assertTrails(s.attractor, want);
    }, { contextOptions: { viewport: { width, height }, deviceScaleFactor: scale } });
  }

  // Its screenshot after the free flight is the README's picture (docs/web.png).
  pageTest('the swarm after the pointer, for the README', async (page) => {
    await openPage(page);
    await page.mouse.move(700, 300);
    await startRun(page);
    await page.mouse.move(300, 200);
    await framesAtLeast(page, 70);
    await page.screenshot({ path: join(shots, 'web.png') });
    assertTrails((await state(page)).attractor, { x: 300, y: 200 });
  }, { contextOptions: { viewport: { width: 960, height: 540 } } });

  // A tap on a touch screen (emulated) sends the particles home as a short
  // click does, and the picture re-forms exactly.
  pageTest('a tap re-forms the picture exactly', async (page) => {
    await openPage(page);
    const picture = await canvasHash(page);
    await startRun(page);
    await page.mouse.move(300, 100);
    await framesAtLeast(page, 40);
    assert.notEqual(await canvasHash(page), picture);
    await page.touchscreen.tap(320, 180);
    await page.waitForFunction(() => window.vantrel.state().ended !== '', undefined, poll);
    assert.equal((await state(page)).ended, 'home');
    assert.equal(await canvasHash(page), picture);
    await startRun(page);
  }, { contextOptions: { hasTouch: true } });

  pageTest('a refused capture falls back to the built-in picture and says so', async (page) => {
    await openPage(page);
    await page.click('#capture');
    await page.waitForFunction(() => window.vantrel.state().running, undefined, poll);
    assert.match(await page.locator('#message').textContent(), /refused.*built-in picture/);
    assert.ok(await page.isVisible('#message'));
    assert.equal((await state(page)).picture, 'the built-in picture');
    await page.keyboard.press('Escape');
    assert.equal(await canvasHash(page), pictureHash());
  }, { initScript: () => {
    navigator.mediaDevices.getDisplayMedia = () =>
      Promise.reject(new DOMException('Permission denied', 'NotAllowedError'));
  } });

  // A grabbed screen and a chosen file each become the picture: Escape shows
  // it whole, and here it is one colour.
  for (const [what, choose, initScript, color] of [
    ['a captured screen', (page) => page.click('#capture'), () => {
      // A stream of a canvas painted one colour stands for the user's screen.
      navigator.mediaDevices.getDisplayMedia = async () => {
        const source = document.createElement('canvas');
        source.width = 64;
        source.height = 36;
        const context = source.getContext('2d');
        const stream = source.captureStream(30);
        const paint = () => { context.fillStyle = 'rgb(20, 200, 90)'; context.fillRect(0, 0, 64, 36); };
        paint();
        setInterval(paint, 20);
        return stream;
      };
    }, [20, 200, 90]],
    ['a chosen picture', (page) => page.setInputFiles('#file', {
      name: 'orange.bmp', mimeType: 'image/bmp', buffer: solidBmp(8, 8, [240, 130, 20]),
    }), null, [240, 130, 20]],
  ]) {
    pageTest(`${what} becomes the picture`, async (page) => {
      await openPage(page);
      await choose(page);
      await page.waitForFunction(() => window.vantrel.state().running, undefined, poll);
      await page.keyboard.press('Escape');
      const pixel = await page.evaluate(() =>
        [...document.getElementById('screen').getContext('2d').getImageData(320, 180, 1, 1).data]);
      assert.deepEqual(pixel, [...color, 255]);
    }, { initScript });
  }
});

// Animation frames and the clock in the test's hands: the page's frames run
// only when window.runFrames(count, ms) says, each ms after the last.
function heldFrames() {
  let clock = 0;
  let queue = [];
  performance.now = () => clock;
  window.requestAnimationFrame = (callback) => queue.push(callback);
  window.pendingFrames = () => queue.length;
  window.runFrames = (count, ms) => {
    for (let i = 0; i < count; ++i) {
      clock += ms;
      const due = queue;
      queue = [];
      for (const callback of due) callback(clock);
    }
  };
}

// The colour of the canvas's pixel (x, y).
const pixelAt = (page, x, y) => page.evaluate(([px, py]) =>
  [...document.getElementById('screen').getContext('2d').getImageData(px, py, 1, 1).data.slice(0, 3)], [x, y]);

describe('the page, used roughly', () => {
  // However fast the choices are clicked, one run goes at a time: one frame
  // asked for at a time, and one frame run for each animation frame.
  const slowCapture = () => {
    // A capture that waits for the test to refuse it.
    navigator.mediaDevices.getDisplayMedia = () => new Promise((resolve, reject) => {
      window.refuseCapture = () => reject(new DOMException('Permission denied', 'NotAllowedError'));
    });
  };
  for (const [how, clicks] of [
    // The second click may land on the swarm, once the panel is gone, and a
    // click there sends it home: the canvas lets it through to the page.
    ['a double click on Start', async (page) => {
      await page.evaluate(() => { document.getElementById('screen').style.pointerEvents = 'none'; });
      await page.dblclick('#start');
    }],
    ['Start while a screen capture is asked for', async (page) => {
      await page.click('#capture');
      await page.waitForFunction(() => window.refuseCapture, undefined, poll);
      assert.ok(await page.isDisabled('#start'), 'Start stays clickable while capturing');
      // A click that gets through anyway: the button's own, and one sent to it.
      await page.click('#start', { force: true });
      await page.evaluate(() => {
        const start = document.getElementById('start');
        start.disabled = false;
        start.click();
      });
      await page.evaluate(() => window.refuseCapture());
    }],
    ['Start and Choose together', (page) => Promise.all([
      page.evaluate(() => document.getElementById('start').click()),
      page.setInputFiles('#file', { name: 'grey.bmp', mimeType: 'image/bmp', buffer: solidBmp(4, 4, [90, 90, 90]) }),
    ])],
  ]) {
    pageTest(`${how} starts one run`, async (page) => {
      await openPage(page);
      await clicks(page);
      await page.waitForFunction(() => window.vantrel.state().running, undefined, poll);
      // Whatever else was under way has settled.
      await page.waitForTimeout(300);
      assert.equal(await page.evaluate(() => window.pendingFrames()), 1, 'frame loops');
      const before = (await state(page)).frames;
      await page.evaluate(() => window.runFrames(20, 16));
      assert.equal((await state(page)).frames - before, 20);
      assert.equal(await page.evaluate(() => window.pendingFrames()), 1, 'frame loops');
    }, { initScript: `(${heldFrames})(); (${slowCapture})();` });
  }

  // Pictures of another shape than the page, of two colours, cover it as a
  // wallpaper does: cropped, no black bars, the colours out to the edges. The
  // SVG is one that createImageBitmap does not read.
  const red = [220, 30, 30], blue = [30, 40, 220];
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="100" height="300">
    <rect width="100" height="150" fill="rgb(${red})"/><rect y="150" width="100" height="150" fill="rgb(${blue})"/></svg>`;
  for (const [what, file, edges] of [
    ['a 3:1 BMP, red left and blue right', {
      name: 'wide.bmp', mimeType: 'image/bmp', buffer: bmp(300, 100, (x) => (x < 150 ? red : blue)),
    }, [[0, 0, red], [0, 359, red], [160, 0, red], [160, 359, red],
      [639, 0, blue], [639, 359, blue], [480, 0, blue], [480, 359, blue]]],
    ['a 1:3 SVG, red above and blue below', {
      name: 'tall.svg', mimeType: 'image/svg+xml', buffer: Buffer.from(svg),
    }, [[0, 0, red], [639, 0, red], [0, 90, red], [639, 90, red],
      [0, 359, blue], [639, 359, blue], [0, 270, blue], [639, 270, blue]]],
  ]) {
    pageTest(`${what} covers the page`, async (page) => {
      await openPage(page);
      await page.setInputFiles('#file', file);
      await page.waitForFunction(() => window.vantrel.state().running, undefined, poll);
      assert.equal((await state(page)).picture, file.name);
      await page.keyboard.press('Escape');
      for (const [x, y, color] of edges) {
        const pixel = await pixelAt(page, x, y);
        assert.ok(pixel.every((v, i) => Math.abs(v - color[i]) <= 24), `(${x}, ${y}) is ${pixel}, not ${color}`);
      }
    });
  }

  // A browser without wasm SIMD, as far as the page can tell: the probe fails,
  // and the scalar module is the one fetched.
  pageTest('a browser without wasm SIMD gets the scalar module and runs', async (page) => {
    const fetched = [];
    page.on('request', (request) => {
      if (request.url().endsWith('.wasm')) fetched.push(new URL(request.url()).pathname.slice(1));
    });
    await openPage(page);
    const s = await state(page);
    assert.equal(s.module, await page.evaluate(() => window.vantrel.modules.scalar));
    assert.deepEqual(fetched, [s.module]);
    assert.equal(await canvasHash(page), pictureHash());
    await startRun(page);
    await framesAtLeast(page, 10);
  }, { initScript: () => {
    const validate = WebAssembly.validate;
    // Only the probe has SIMD's prefix byte; every other module passes on.
    WebAssembly.validate = (bytes) => !new Uint8Array(bytes.buffer ?? bytes).includes(0xfd) && validate(bytes);
  } });

  // The panel on a small screen: its title and every choice can be scrolled
  // to and seen whole, and Start starts.
  for (const [width, height] of [[320, 200], [400, 200], [320, 480], [800, 200]]) {
    pageTest(`the panel is usable at ${width}x${height}`, async (page) => {
      await openPage(page);
      for (const id of ['#title', '#start', '#capture', '#choose', '#source']) {
        const element = page.locator(id);
        await element.scrollIntoViewIfNeeded();
        const box = await element.boundingBox();
        assert.ok(box && box.x >= 0 && box.y >= 0 && box.x + box.width <= width && box.y + box.height <= height,
          `${id} at ${JSON.stringify(box)}`);
      }
      await startRun(page);
    }, { contextOptions: { viewport: { width, height } } });
  }

  // A touch the browser takes over (pointercancel) is no tap: the run goes
  // on in free flight.
  pageTest('a cancelled touch does not send the particles home', async (page) => {
    await openPage(page);
    await page.evaluate(() => {
      window.cancels = 0;
      document.addEventListener('pointercancel', () => ++window.cancels, true);
    });
    await startRun(page);
    await framesAtLeast(page, 10);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 320, y: 180 }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] });
    assert.equal(await page.evaluate(() => window.cancels), 1, 'the browser sent no pointercancel');
    const since = (await state(page)).frames;
    await framesAtLeast(page, since + 130);
    const s = await state(page);
    assert.deepEqual([s.running, s.ended, s.homingFrames], [true, '', 0]);
  }, { contextOptions: { hasTouch: true } });

  // The label goes from 200FPS to 50FPS: the cell that held the S is no
  // longer the label's and keeps nothing of it.
  pageTest('a label that gets shorter leaves no cell behind', async (page) => {
    await openPage(page);
    await startRun(page);
    // Pale grey of the label's paper in the sixth cell.
    const paper = () => page.evaluate(() => {
      const { data } = document.getElementById('screen').getContext('2d').getImageData(60, 0, 12, 16);
      let count = 0;
      for (let i = 0; i < data.length; i += 4) {
        if (data[i] > 100 && data[i] === data[i + 1] && data[i] === data[i + 2]) ++count;
      }
      return count;
    });
    // The first frame starts the count, the 201st shows 200 frames in 1000 ms.
    await page.evaluate(() => window.runFrames(201, 5));
    await page.evaluate(() => window.runFrames(49, 20));
    assert.ok(await paper() > 100, `the S of 200FPS: ${await paper()} pixels`);
    // The 50th frame at 20 ms shows 50FPS.
    await page.evaluate(() => window.runFrames(1, 20));
    assert.ok(await paper() < 20, `left of 200FPS: ${await paper()} pixels`);
  }, { initScript: heldFrames });

  // Refused, the capture's message names no button while the panel is hidden;
  // after the run the panel says what to do, beside the button it names.
  pageTest('a refused capture gives advice that can be followed', async (page) => {
    await openPage(page);
    await page.click('#capture');
    await page.waitForFunction(() => window.vantrel.state().running, undefined, poll);
    const buttons = ['#start', '#capture', '#choose'];
    const names = await Promise.all(buttons.map((id) => page.locator(id).textContent()));
    const message = await page.locator('#message').textContent();
    assert.match(message, /refused/);
    for (const [i, id] of buttons.entries()) {
      const name = names[i].replace(/\u2026|\.\.\./, '').trim();
      if (message.includes(name)) assert.ok(await page.isVisible(id), `"${message}" names ${id}, which is hidden`);
    }
    await page.keyboard.press('Escape');
    assert.match(await page.locator('#source').textContent(), /"Use my screen"/);
    assert.ok(await page.isVisible('#capture') && await page.isEnabled('#capture'));
  }, { initScript: () => {
    navigator.mediaDevices.getDisplayMedia = () =>
      Promise.reject(new DOMException('Permission denied', 'NotAllowedError'));
  } });
});

// The colour the screen shows at (x, y), from a screenshot of that pixel: a
// PNG of one pixel, whose one row's filter has no neighbour to predict from.
async function screenPixel(page, x, y) {
  const png = await page.screenshot({ clip: { x, y, width: 1, height: 1 } });
  const chunks = [];
  for (let at = 8; at < png.length; at += 12 + png.readUInt32BE(at)) {
    if (png.toString('latin1', at + 4, at + 8) === 'IDAT') chunks.push(png.subarray(at + 8, at + 8 + png.readUInt32BE(at)));
  }
  return [...inflateSync(Buffer.concat(chunks)).subarray(1, 4)];
}

// A PNG of width x height one-bit pixels, all black: a few hundred KB, however
// many pixels it says it has.
function blackPng(width, height) {
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const frame = Buffer.alloc(12 + data.length);
    frame.writeUInt32BE(data.length, 0);
    body.copy(frame, 4);
    frame.writeUInt32BE(crc32(body), 8 + data.length);
    return frame;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 1;  // bits a pixel, greyscale; the rest 0
  const rows = Buffer.alloc((Math.ceil(width / 8) + 1) * height);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]), chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

function crc32(bytes) {
  let crc = 0xFFFFFFFF;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320 ^ (crc >>> 1) : crc >>> 1;
  }
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

describe('the page when something fails', () => {
  // However a screen capture goes wrong, the page says so within a few
  // seconds and runs on the built-in picture; the choices come back after it.
  for (const [what, stream, said] of [
    // A stream of a canvas that never asks for a frame sends none.
    ['a screen that sends no picture', () => document.createElement('canvas').captureStream(0), /no picture came in 3 seconds/],
    // The user stops sharing (or the window shared closes): before the page
    // has the stream, and while it waits for its first picture.
    ['a sharing stopped at once', () => {
      const source = document.createElement('canvas').captureStream(0);
      source.getVideoTracks()[0].stop();
      return source;
    }, /sharing was stopped/],
    ['a sharing stopped while the page waits', () => {
      const source = document.createElement('canvas').captureStream(0);
      const [track] = source.getVideoTracks();
      setTimeout(() => {
        track.stop();
        track.dispatchEvent(new Event('ended'));
      }, 100);
      return source;
    }, /sharing was stopped/],
  ]) {
    pageTest(`${what}: the capture ends with a message`, async (page) => {
      await openPage(page);
      await page.click('#capture');
      await page.waitForFunction(() => window.vantrel.state().running, undefined, { ...poll, timeout: 10000 });
      assert.match(await page.locator('#message').textContent(), said);
      assert.equal((await state(page)).picture, 'the built-in picture');
      await page.keyboard.press('Escape');
      assert.equal(await canvasHash(page), pictureHash());
      for (const id of ['#start', '#capture']) assert.ok(await page.isEnabled(id), `${id} is off`);
    }, { initScript: `navigator.mediaDevices.getDisplayMedia = async () => (${stream})();` });
  }

  // A screen on which nothing moves: its one picture, or the video's current
  // one once the wait is over, is the picture.
  pageTest('a still screen becomes the picture', async (page) => {
    await openPage(page);
    await page.click('#capture');
    await page.waitForFunction(() => window.vantrel.state().running, undefined, { ...poll, timeout: 10000 });
    assert.equal((await state(page)).picture, 'your screen');
    await page.keyboard.press('Escape');
    assert.deepEqual(await pixelAt(page, 320, 180), [200, 60, 160]);
  }, { initScript: () => {
    navigator.mediaDevices.getDisplayMedia = async () => {
      const source = document.createElement('canvas');
      source.width = 64;
      source.height = 36;
      const context = source.getContext('2d');
      context.fillStyle = 'rgb(200, 60, 160)';
      context.fillRect(0, 0, 64, 36);
      return source.captureStream();
    };
  } });

  // Each way the module cannot be had says so, in its own words.
  for (const [what, route, initScript, said] of [
    ['no WebAssembly', null, () => { delete window.WebAssembly; }, /needs WebAssembly/],
    ['a module missing from the site', (r) => r.fulfill({ status: 404, body: 'not found' }), null,
      /could not load [a-z-]+\.wasm \(404/],
  ]) {
    pageTest(`says why it cannot run: ${what}`, async (page) => {
      if (route) await page.route('**/*.wasm', route);
      await page.goto(address);
      await page.waitForFunction(() => document.body.dataset.state === 'failed', undefined, poll);
      assert.match(await page.locator('#message').textContent(), said);
      // Past the moment the line for a page that never started would show.
      await page.waitForTimeout(2000);
      assert.equal(await page.isVisible('#unstarted'), false);
    }, { initScript });
  }

  // The page grows while memory is short: the picture cannot be had at the
  // new size, and neither can a run; each says so, and the panel stays.
  pageTest('memory refused at a new size is said, and the run is not started', async (page) => {
    await openPage(page);
    assert.ok(await page.evaluate(() => window.vantrel.starve()) > 0, 'no memory could be held');
    await page.setViewportSize({ width: 1280, height: 720 });
    await page.waitForFunction(() => !document.getElementById('message').hidden, undefined, poll);
    assert.match(await page.locator('#message').textContent(), /not enough memory.*1280 x 720/);
    await page.click('#start');
    await page.waitForFunction(() => !document.getElementById('start').disabled, undefined, poll);
    assert.match(await page.locator('#message').textContent(), /not enough memory.*1280 x 720/);
    assert.equal((await state(page)).running, false);
    assert.ok(await page.isVisible('#panel'));
    await page.waitForFunction(() => document.fullscreenElement === null, undefined, poll);
  });

  // A picture whose pixels the browser will not decode, and a file that is
  // no picture at all: each its own message, and no run.
  for (const [what, file, said] of [
    ['a picture too large to decode', { name: 'huge.png', mimeType: 'image/png', buffer: blackPng(40000, 40000) },
      /huge\.png is a picture of 40000 x 40000 pixels that this browser could not decode/],
    ['a file that is not a picture', { name: 'notes.png', mimeType: 'image/png', buffer: Buffer.from('not a picture\n') },
      /notes\.png is not a picture this browser can read/],
  ]) {
    pageTest(`${what} is refused in its own words`, async (page) => {
      await openPage(page);
      await page.setInputFiles('#file', file);
      await page.waitForFunction(() => !document.getElementById('message').hidden, undefined, poll);
      assert.match(await page.locator('#message').textContent(), said);
      assert.equal((await state(page)).running, false);
      assert.equal(await canvasHash(page), pictureHash());
    });
  }

  // The message lies over the swarm without taking its pointer: the swarm
  // follows the pointer over it, and a click there sends the particles home.
  pageTest('the message never takes the pointer', async (page) => {
    await openPage(page);
    await page.click('#capture');
    await page.waitForFunction(() => window.vantrel.state().running, undefined, poll);
    const box = await page.locator('#message').boundingBox();
    const x = Math.round(box.x + box.width / 2), y = Math.round(box.y + box.height / 2);
    assert.equal(await page.evaluate(([px, py]) => document.elementFromPoint(px, py).id, [x, y]), 'screen');
    await page.mouse.move(x, y);
    await framesAtLeast(page, (await state(page)).frames + 60);
    const s = await state(page);
    assertTrails(s.attractor, { x, y });
    await page.mouse.click(x, y);
    await page.waitForFunction(() => window.vantrel.state().ended !== '', undefined, poll);
    assert.equal((await state(page)).ended, 'home');
  }, { initScript: () => {
    navigator.mediaDevices.getDisplayMedia = () =>
      Promise.reject(new DOMException('Permission denied', 'NotAllowedError'));
  } });

  // Once a run has settled, the page changing size around it keeps the run
  // as it is, letterboxed: pixels square, the pointer found where it is.
  pageTest('a run keeps its shape and the pointer when the page changes size', async (page) => {
    await openPage(page);
    await startRun(page);
    await page.evaluate(() => window.runFrames(61, 16));
    assert.ok((await state(page)).settled, 'the run settled');
    await page.setViewportSize({ width: 960, height: 360 });
    await page.waitForFunction(() => window.innerWidth === 960, undefined, poll);
    // 640 x 360 in 960 x 360: bars of 160 on each side.
    await page.mouse.move(160 + 480, 120);
    await page.evaluate(() => window.runFrames(60, 16));
    const s = await state(page);
    assert.deepEqual([s.width, s.height, s.covers.width], [640, 360, 960]);
    assertTrails(s.attractor, { x: 480, y: 120 });  // the pointer in the run
    // On the screen, between two frames: black bars, and the run's pixels
    // where they belong.
    assert.deepEqual(await screenPixel(page, 80, 180), [0, 0, 0]);
    for (const [x, y] of [[170, 200], [639, 30], [950, 100]]) {
      assert.deepEqual(await screenPixel(page, x, y), await pixelAt(page, x - 160, y), `(${x}, ${y})`);
    }
    await page.keyboard.press('Escape');
  }, { initScript: heldFrames });

  // The last run's way out of full screen ends late (held here until the test
  // lets it go), and a new run starts meanwhile: the late change of full
  // screen is the last run's, and the new one goes on.
  pageTest('a run started while the last one leaves full screen goes on', async (page) => {
    await swarmingRun(page);
    await page.keyboard.press('Escape');
    assert.equal((await state(page)).ended, 'escape');
    assert.ok(await page.evaluate(() => document.fullscreenElement !== null), 'full screen was left at once');
    await page.click('#start');
    await page.evaluate(() => window.finishLeaving());
    await page.waitForFunction(() => {
      const s = window.vantrel.state();
      return s.ended !== '' || (s.running && s.frames >= 20);
    }, undefined, poll);
    const s = await state(page);
    assert.deepEqual([s.running, s.ended], [true, '']);
    assert.ok(await page.evaluate(() => document.fullscreenElement !== null), 'the new run is in full screen');
    await page.keyboard.press('Escape');
  }, { initScript: () => {
    const exit = Document.prototype.exitFullscreen;
    Document.prototype.exitFullscreen = function () {
      return new Promise((resolve, reject) => {
        window.finishLeaving = () => exit.call(this).then(resolve, reject);
      });
    };
  } });
});

// A BMP of one colour: 24 bits a pixel, rows bottom-up, each padded to 4 bytes.
function solidBmp(width, height, color) {
  return bmp(width, height, () => color);
}

// A BMP whose pixel (x, y), y from the top, is colorAt(x, y).
function bmp(width, height, colorAt) {
  const rowBytes = Math.ceil(width * 3 / 4) * 4;
  const buffer = Buffer.alloc(54 + rowBytes * height);
  buffer.write('BM', 0, 'latin1');
  buffer.writeUInt32LE(buffer.length, 2);
  buffer.writeUInt32LE(54, 10);
  buffer.writeUInt32LE(40, 14);
  buffer.writeInt32LE(width, 18);
  buffer.writeInt32LE(height, 22);
  buffer.writeUInt16LE(1, 26);
  buffer.writeUInt16LE(24, 28);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const [r, g, b] = colorAt(x, height - 1 - y);
      buffer.set([b, g, r], 54 + y * rowBytes + x * 3);
    }
  }
  return buffer;
}
