// Frames a second of the page in a headless Chromium at 1280x720 and
// 1920x1080, beside the native build running the same frames
// (web_session.txt) through the controller's RunFrame with the kernels it
// chooses, all in one run. The page is timed through the browser tests' hooks
// (tests/web/page_hooks.mjs), injected once it is ready. scripts/web --bench
// builds what it needs, pins this to one core and runs it:
//   VANTREL_SITE, VANTREL_BENCH (web_bench), VANTREL_CHROMIUM_PATH
//
// The page's figures:
//   scripted  the script's frames back to back: the core's frame and the copy
//             onto the canvas, what a frame costs the page, the median of 3
//   live      a real run at that page size for 3 s, the pointer circling:
//             frames drawn a second, which the display's refresh rate caps
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { serve } from '../web/serve.mjs';

const { chromium } = createRequire(new URL('../web/package.json', import.meta.url))('playwright-core');
const site = process.env.VANTREL_SITE;
const scriptPath = fileURLToPath(new URL('web_session.txt', import.meta.url));
const script = readFileSync(scriptPath, 'utf8');
const hooks = readFileSync(new URL('../tests/web/page_hooks.mjs', import.meta.url), 'utf8');
const sizes = [[1280, 720], [1920, 1080]];
const kLiveMs = 3000;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function nativeFigures() {
  const json = execFileSync(process.env.VANTREL_BENCH,
    ['--script', scriptPath, '--benchmark_format=json'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] });
  const figures = {};
  for (const b of JSON.parse(json).benchmarks) {
    if (b.error_occurred) throw new Error(`${b.name}: ${b.error_message}`);
    const [, set, size] = b.name.split('/');
    const msPerRun = b.real_time * { ms: 1, us: 1e-3, ns: 1e-6, s: 1e3 }[b.time_unit];
    figures[size] = { set, fps: b.frames * 1000 / msPerRun };
  }
  return figures;
}

async function scriptedFigure(browser, address, width, height) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1 });
  const page = await context.newPage();
  await page.goto(address);
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
  await page.addScriptTag({ type: 'module', content: hooks });
  await page.waitForFunction(() => window.vantrel);
  const runs = [];
  for (let i = 0; i < 3; ++i) {
    runs.push((await page.evaluate(([t, w, h]) => window.vantrel.bench(t, w, h), [script, width, height])).fps);
  }
  await context.close();
  return median(runs);
}

async function liveFigure(browser, address, width, height) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 1 });
  const page = await context.newPage();
  await page.goto(address);
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
  await page.addScriptTag({ type: 'module', content: hooks });
  await page.waitForFunction(() => window.vantrel);
  await page.click('#start');
  await page.waitForFunction(() => window.vantrel.state().running);
  const first = await page.evaluate(() => ({ frames: window.vantrel.state().frames, at: performance.now() }));
  const started = Date.now();
  for (let i = 0; Date.now() - started < kLiveMs; ++i) {
    const angle = i / 10;
    await page.mouse.move(width / 2 + width / 4 * Math.cos(angle), height / 2 + height / 4 * Math.sin(angle));
    await page.waitForTimeout(50);
  }
  const last = await page.evaluate(() => ({ frames: window.vantrel.state().frames, at: performance.now() }));
  const size = await page.evaluate(() => [window.vantrel.state().width, window.vantrel.state().height]);
  await context.close();
  if (size[0] !== width || size[1] !== height) throw new Error(`the live run was ${size.join('x')}`);
  return (last.frames - first.frames) * 1000 / (last.at - first.at);
}

const native = nativeFigures();
const server = await serve(site);
const address = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({ executablePath: process.env.VANTREL_CHROMIUM_PATH });
try {
  const rows = [];
  for (const [width, height] of sizes) {
    const size = `${width}x${height}`;
    const scripted = await scriptedFigure(browser, address, width, height);
    const live = await liveFigure(browser, address, width, height);
    rows.push([size, scripted, live, native[size]]);
  }
  const f = (v) => v.toFixed(0).padStart(6);
  const set = rows[0][3].set;
  console.log(`frames a second on one core (web_session.txt's frames; ratios to the native build, ${set} kernels)`);
  console.log('size        page scripted   page live   native');
  for (const [size, scripted, live, ours] of rows) {
    console.log(`${size.padEnd(10)}  ${f(scripted)} (${(scripted / ours.fps).toFixed(2)})  ${f(live)}      ${f(ours.fps)} (1.00)`);
  }
  console.log('page live is capped by the display\'s refresh rate (headless Chromium: 60)');
} finally {
  await browser.close();
  server.close();
}
