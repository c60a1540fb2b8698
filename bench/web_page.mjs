// Frames a second of the page in a headless Chromium at 1280x720 and
// 1920x1080, beside a floor made the same way and the native build running
// the same frames (web_session.txt) through the controller's RunFrame with
// the kernels it chooses, all in one run. The page is timed through the
// browser tests' hooks (tests/web/page_hooks.mjs), injected once it is ready.
// scripts/web --bench builds what it needs and runs it:
//   VANTREL_SITE, VANTREL_BENCH (web_bench), VANTREL_CHROMIUM_PATH
//
// Everything runs on one core, the last this process may use: this process,
// the native build, and every thread of every one of the browser's
// processes, re-pinned once each page is up (Chromium pins its software
// rasteriser's threads to CPU 0 whatever the affinity it started with) and
// checked again after each figure.
//
// The figures, each the median of 3:
//   scripted  the script's frames back to back: the core's frame and the copy
//             onto the canvas, what a frame's work costs the page
//   live      a real run at that page size for 3 s, the pointer circling:
//             frames drawn a second, which the display's refresh rate caps
//   floor     the same two ways, for the least a frame can cost: wasm reading
//             and writing every byte of the particle records and every pixel
//             once (vt_test_touch), then the copy onto the canvas
//             (putImageData); the page's figure over it is how near it comes
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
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
const kRounds = 3;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// ---- one core ----

const allowedCpus = (status) => status.match(/^Cpus_allowed_list:\s*(\S+)/m)?.[1] ?? '';
// The one CPU this process was started on (scripts/web --bench), or none.
const allowed = allowedCpus(readFileSync('/proc/self/status', 'utf8'));
const cpu = /^\d+$/.test(allowed) ? allowed : null;

function readOrEmpty(path) {
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return '';  // the process or thread has ended
  }
}

// This process's descendants: the browser's processes, whatever they run as.
function descendants() {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = readOrEmpty(`/proc/${name}/stat`);
    const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(name));
  }
  const found = [];
  const queue = [process.pid];
  while (queue.length > 0) {
    for (const child of children.get(queue.shift()) ?? []) {
      found.push(child);
      queue.push(child);
    }
  }
  return found;
}

function threadsOf(pid) {
  try {
    return readdirSync(`/proc/${pid}/task`).map(Number);
  } catch {
    return [];
  }
}

// Every thread of this process and of the browser's onto the one core; the
// count of processes and threads.
function pinAll() {
  const pids = [process.pid, ...descendants()];
  let threads = 0;
  for (const pid of pids) {
    for (const tid of threadsOf(pid)) {
      try {
        execFileSync('taskset', ['-p', '-c', cpu, String(tid)], { stdio: 'ignore' });
        ++threads;
      } catch {
        // it ended meanwhile
      }
    }
  }
  return { processes: pids.length, threads };
}

// The threads that are not on the core (started since, or moved by the browser).
function strays() {
  const found = [];
  for (const pid of [process.pid, ...descendants()]) {
    for (const tid of threadsOf(pid)) {
      const allowed = allowedCpus(readOrEmpty(`/proc/${pid}/task/${tid}/status`));
      if (allowed !== '' && allowed !== cpu) found.push(`${tid} on ${allowed}`);
    }
  }
  return found;
}

let pinned = { processes: 0, threads: 0 };
const strayNotes = [];

// A figure taken with every thread on the core, and said when some left it.
async function onOneCore(what, measure) {
  if (cpu === null) return measure();
  pinned = pinAll();
  const figure = await measure();
  const left = strays();
  if (left.length > 0) strayNotes.push(`${what}: ${left.length} threads off CPU ${cpu} (${left.slice(0, 4).join(', ')})`);
  return figure;
}

// ---- the figures ----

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

// A fresh page of that viewport, ready, with its hooks, once it has drawn.
async function openPage(browser, address, viewport) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 1 });
  const page = await context.newPage();
  await page.goto(address);
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
  await page.addScriptTag({ type: 'module', content: hooks });
  await page.waitForFunction(() => window.vantrel);
  return { context, page };
}

// The page's scripted frames and the floor's, in turns on one page, at w x h.
async function scriptedFigures(browser, address, width, height) {
  const { context, page } = await openPage(browser, address, { width: 1280, height: 720 });
  const work = [];
  const floor = [];
  await page.evaluate(([t, w, h]) => window.vantrel.bench(t, w, h), [script, width, height]);  // warm
  await onOneCore(`scripted ${width}x${height}`, async () => {
    for (let i = 0; i < kRounds; ++i) {
      const ours = await page.evaluate(([t, w, h]) => window.vantrel.bench(t, w, h), [script, width, height]);
      work.push(ours.fps);
      floor.push((await page.evaluate(([w, h, n]) => window.vantrel.floor(w, h, n),
        [width, height, ours.frames])).fps);
    }
  });
  await context.close();
  return { work: median(work), floor: median(floor) };
}

// A real run of the page at w x h, the pointer circling for kLiveMs.
async function liveFigure(browser, address, width, height) {
  const { context, page } = await openPage(browser, address, { width, height });
  await page.click('#start');
  await page.waitForFunction(() => window.vantrel.state().frames > 10);
  const fps = await onOneCore(`live ${width}x${height}`, async () => {
    const first = await page.evaluate(() => ({ frames: window.vantrel.state().frames, at: performance.now() }));
    const started = Date.now();
    for (let i = 0; Date.now() - started < kLiveMs; ++i) {
      const angle = i / 10;
      await page.mouse.move(width / 2 + width / 4 * Math.cos(angle), height / 2 + height / 4 * Math.sin(angle));
      await page.waitForTimeout(50);
    }
    const last = await page.evaluate(() => ({ frames: window.vantrel.state().frames, at: performance.now() }));
    return (last.frames - first.frames) * 1000 / (last.at - first.at);
  });
  const s = await page.evaluate(() => window.vantrel.state());
  await context.close();
  if (s.width !== width || s.height !== height || !s.running) {
    throw new Error(`the live run was ${s.width}x${s.height}, ${s.running ? 'running' : 'over'}`);
  }
  return fps;
}

async function liveFloorFigure(browser, address, width, height) {
  const { context, page } = await openPage(browser, address, { width, height });
  await page.evaluate(() => window.vantrel.liveFloor(300));  // warm
  const fps = await onOneCore(`live floor ${width}x${height}`,
    async () => (await page.evaluate((ms) => window.vantrel.liveFloor(ms), kLiveMs)).fps);
  await context.close();
  return fps;
}

const native = nativeFigures();
const server = await serve(site);
const address = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({ executablePath: process.env.VANTREL_CHROMIUM_PATH });
try {
  const rows = [];
  for (const [width, height] of sizes) {
    const size = `${width}x${height}`;
    const scripted = await scriptedFigures(browser, address, width, height);
    const live = await liveFigure(browser, address, width, height);
    const liveFloor = await liveFloorFigure(browser, address, width, height);
    rows.push({ size, scripted, live, liveFloor, native: native[size] });
  }
  const f = (v) => v.toFixed(1).padStart(6);
  const r = (a, b) => `${(a / b).toFixed(2)}x`.padStart(6);
  console.log(cpu === null
    ? `frames a second, not pinned: this process may use CPUs ${allowed}`
    : `frames a second, everything on CPU ${cpu}: this process, the native build and all ` +
      `${pinned.threads} threads of the browser's ${pinned.processes - 1} processes`);
  console.log(`(web_session.txt's frames; "floor/page" is how many times the page's frame costs the floor's)`);
  console.log('                     scripted                     live');
  console.log('size         page   floor  floor/page     page   floor  floor/page   native ' +
    `(${rows[0].native.set})  native/page`);
  for (const { size, scripted, live, liveFloor, native: ours } of rows) {
    console.log(`${size.padEnd(10)} ${f(scripted.work)}  ${f(scripted.floor)}  ${r(scripted.floor, scripted.work)}` +
      `     ${f(live)}  ${f(liveFloor)}  ${r(liveFloor, live)}   ${f(ours.fps)}        ${r(ours.fps, scripted.work)}`);
  }
  console.log('live is capped by the display\'s refresh rate (headless Chromium: 60)');
  for (const note of strayNotes) console.log(`note: ${note}`);
} finally {
  await browser.close();
  server.close();
}
