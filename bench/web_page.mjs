// Frames a second of the page in a headless Chromium at 1280x720 and
// 1920x1080, beside the native build's portable and AVX2 kernels running the
// same frames (scripts/bench.txt), all in one run. scripts/web --bench builds
// what it needs, pins this to one core and runs it:
//   VANTREL_SITE, VANTREL_BENCH (web_bench), VANTREL_CHROMIUM_PATH
//
// The page's figures:
//   scripted  the script's frames back to back: the core's frame and the copy
//             onto the canvas, what a frame costs the page, the median of 3
//   live      a real run at that page size for 3 s, the pointer circling:
//             frames drawn a second, which the display's refresh rate caps
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const site = process.env.VANTREL_SITE;
const scriptPath = join(site, 'scripts', 'bench.txt');
const script = readFileSync(scriptPath, 'utf8');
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
    figures[`${set}/${size}`] = b.frames * 1000 / msPerRun;
  }
  return figures;
}

async function scriptedFigure(browser, address, width, height) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1 });
  const page = await context.newPage();
  await page.goto(address);
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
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
    rows.push([size, scripted, live, native[`portable/${size}`], native[`avx2/${size}`]]);
  }
  const f = (v) => (v === undefined ? '-' : v.toFixed(0).padStart(6));
  const r = (v, base) => (v === undefined || base === undefined ? '   -' : (v / base).toFixed(2).padStart(5));
  console.log('frames a second on one core (bench.txt\'s frames; ratios to the native portable kernels)');
  console.log('size        page scripted   page live   native portable   native AVX2');
  for (const [size, scripted, live, portable, avx2] of rows) {
    console.log(`${size.padEnd(10)}  ${f(scripted)} (${r(scripted, portable)})  ${f(live)}      ${f(portable)} (1.00)   ${f(avx2)} (${r(avx2, portable)})`);
  }
  console.log('page live is capped by the display\'s refresh rate (headless Chromium: 60)');
} finally {
  await browser.close();
  server.close();
}
