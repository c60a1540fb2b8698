// Frames a second of the page in Chromium, Firefox and WebKit, each driven as
// the browser tests drive it (tests/web/engines.mjs), at one size, in one run,
// beside the native build running the same frames (web_session.txt) through
// the controller's RunFrame with the kernels it chooses. The page is timed
// through the browser tests' hooks (tests/web/page_hooks.mjs), injected once
// it is ready. scripts/web --bench builds what it needs and runs it:
//   VANTREL_SITE, VANTREL_BENCH (web_bench), VANTREL_CHROMIUM_PATH,
//   VANTREL_FIREFOX_PATH, VANTREL_FORMS (web_forms.wasm), VANTREL_BENCH_SIZE
//   (WxH), VANTREL_BENCH_ENGINES (names, comma-separated)
//
// Everything runs on one core, the one this process was started on: this
// process, the native build, and every thread of every one of the browsers'
// processes (WebKit's Xvfb among them, which shows its frames), re-pinned
// before each figure (Chromium pins its software rasteriser's threads to
// CPU 0 whatever the affinity it started with, and WebKit starts threads
// after it is up) and checked again after it.
//
// The figures, per engine:
//   scripted  the script's frames back to back with the SIMD module: the
//             core's frame and the copy onto the canvas, what a frame's work
//             costs the page; once a round, the engines in turn
//   floor     the same way, the least a frame can cost: wasm reading and
//             writing every byte of the particle records and every pixel once
//             (vt_test_touch), then the copy onto the canvas; the page's
//             figure over it is how near it comes
//   scalar    the same with the module built without SIMD
//   live      a real run in full screen for 3 s, the pointer circling:
//             frames drawn a second, which the engine's frame clock caps
//   empty     animation frames that do nothing, in the same full screen:
//             that frame clock
//   split     the live frame's ms: the module's work, the copy onto the
//             canvas (putImageData), and the rest, the engine putting the
//             canvas on the screen and waiting for its next frame
//   parts     the ms of each part of the SIMD module's frame on its own, from
//             the built-in picture's start: the fade, the free and the held
//             attraction, a homing step, the copy into the window's picture,
//             then the copy of that onto the canvas (putImageData)
//   ways      each way of putting a picture onto the screen on its own
//             (web_present.html): frames a second, and the ms of the core
//             that every thread of the run spent on a frame
//   forms     the ms of a loop of each instruction form of the kernels on its
//             own (web_forms.cpp, web_forms.html), 1280 x 720 records' worth
import { execFileSync } from 'node:child_process';
import { copyFileSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../web/serve.mjs';
import { openWithHooks, siteWithScalarPage, waitFor } from '../tests/web/engine_checks.mjs';
import { engineNames, launchEngine } from '../tests/web/engines.mjs';

const scriptPath = fileURLToPath(new URL('web_session.txt', import.meta.url));
const script = readFileSync(scriptPath, 'utf8');
const [width, height] = (process.env.VANTREL_BENCH_SIZE ?? '1280x720').split('x').map(Number);
const engines = (process.env.VANTREL_BENCH_ENGINES ?? engineNames.join(',')).split(',');
const forms = ['transpose', 'lanes', 'extmul', 'divideFloat', 'divideDouble'];
const ways = ['none', 'dot', 'put', 'putMemory', 'bitmap', 'bitmapRenderer', 'offscreen', 'webgl'];
const kLiveMs = 3000;
const kWayMs = 2000;
const kRounds = 3;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// ---- one core ----

const allowedCpus = (status) => status.match(/^Cpus_allowed_list:\s*(\S+)/m)?.[1] ?? '';
const allowed = allowedCpus(readFileSync('/proc/self/status', 'utf8'));
const cpu = /^\d+$/.test(allowed) ? allowed : null;

function readOrEmpty(path) {
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return '';  // the process or thread has ended
  }
}

// This process's descendants: the browsers' processes, whatever they run as.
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

function threads() {
  const found = [];
  for (const pid of [process.pid, ...descendants()]) {
    try {
      for (const tid of readdirSync(`/proc/${pid}/task`)) found.push({ pid, tid });
    } catch {
      // it ended meanwhile
    }
  }
  return found;
}

let pinnedThreads = 0;
const strayNotes = [];

function pinAll() {
  pinnedThreads = 0;
  for (const { tid } of threads()) {
    try {
      execFileSync('taskset', ['-p', '-c', cpu, tid], { stdio: 'ignore' });
      ++pinnedThreads;
    } catch {
      // it ended meanwhile
    }
  }
}

// The threads that are not on the core (started since, or moved by the browser).
function strays() {
  return threads().map(({ pid, tid }) => ({ tid, on: allowedCpus(readOrEmpty(`/proc/${pid}/task/${tid}/status`)) }))
    .filter(({ on }) => on !== '' && on !== cpu).map(({ tid, on }) => `${tid} on ${on}`);
}

// The core's time, in ms, that every thread has used so far.
function coreMs() {
  let ticks = 0;
  for (const { pid, tid } of threads()) {
    const stat = readOrEmpty(`/proc/${pid}/task/${tid}/stat`);
    if (stat === '') continue;
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    ticks += Number(fields[11]) + Number(fields[12]);  // utime, stime
  }
  return ticks * 10;  // USER_HZ is 100 on Linux
}

// A figure taken with every thread on the core, and said when some left it.
async function onOneCore(what, measure) {
  if (cpu === null) return measure();
  pinAll();
  const figure = await measure();
  const left = strays();
  if (left.length > 0) strayNotes.push(`${what}: ${left.length} threads off CPU ${cpu} (${left.slice(0, 4).join(', ')})`);
  return figure;
}

// ---- the figures ----

function nativeFigure() {
  const json = execFileSync(process.env.VANTREL_BENCH,
    ['--script', scriptPath, '--benchmark_format=json'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] });
  for (const b of JSON.parse(json).benchmarks) {
    if (b.error_occurred) throw new Error(`${b.name}: ${b.error_message}`);
    const [, set, size] = b.name.split('/');
    const msPerRun = b.real_time * { ms: 1, us: 1e-3, ns: 1e-6, s: 1e3 }[b.time_unit];
    if (size === `${width}x${height}`) return { set, fps: b.frames * 1000 / msPerRun };
  }
  return null;
}

async function frameParts(name, engine, address) {
  const driver = await openWithHooks(engine, address);
  const figure = await onOneCore(`${name} parts`,
    () => driver.evaluate(([w, h]) => window.vantrel.parts(w, h, 40), [width, height]));
  await driver.close();
  return figure;
}

// The script's frames once to warm the page, then timed, then the floor for
// as many frames.
async function scripted(name, engine, address) {
  const driver = await openWithHooks(engine, address);
  const run = () => driver.evaluate(([t, w, h]) => window.vantrel.bench(t, w, h), [script, width, height]);
  await run();
  const figure = await onOneCore(`${name} scripted`, async () => {
    const work = await run();
    const floor = await driver.evaluate(([w, h, n]) => window.vantrel.floor(w, h, n), [width, height, work.frames]);
    return { ...work, floor: floor.fps };
  });
  await driver.close();
  return figure;
}

// A real run in full screen, then its frame timed, then the empty loop, all
// in that full screen.
async function live(name, engine, address) {
  const driver = await openWithHooks(engine, address);
  await driver.click('start');
  await waitFor(driver, () => window.vantrel.state().frames > 10 && document.fullscreenElement !== null, null, 'the run');
  // As long again for the full screen to settle: the run follows it until then.
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const figures = await onOneCore(`${name} live`, async () => {
    const state = () => driver.evaluate(() => ({ frames: window.vantrel.state().frames, at: performance.now() }));
    const first = await state();
    const started = Date.now();
    for (let i = 0; Date.now() - started < kLiveMs; ++i) {
      const angle = i / 10;
      await driver.move(Math.round(width / 2 + width / 4 * Math.cos(angle)), Math.round(height / 2 + height / 4 * Math.sin(angle)));
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    const last = await state();
    const size = await driver.evaluate(() => window.vantrel.state());
    const split = await driver.evaluate((ms) => window.vantrel.liveSplit(ms), kLiveMs);
    const empty = await driver.evaluate((ms) => window.vantrel.emptyLoop(ms), kLiveMs);
    return { fps: (last.frames - first.frames) * 1000 / (last.at - first.at), size, split, empty: empty.fps };
  });
  await driver.evaluate(() => document.exitFullscreen());
  await driver.close();
  if (figures.size.width !== width || figures.size.height !== height || !figures.size.running) {
    strayNotes.push(`${name}'s live run was ${figures.size.width}x${figures.size.height}, not ${width}x${height}`);
  }
  return figures;
}

// Each way onto the screen on its own, in full screen.
async function presentWays(name, engine, address) {
  const driver = await engine.open(address);
  await driver.click('go');
  await waitFor(driver, () => document.fullscreenElement !== null, null, 'full screen');
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const figures = {};
  for (const way of ways) {
    figures[way] = await onOneCore(`${name} ${way}`, async () => {
      const before = coreMs();
      const figure = await driver.evaluate(([w, x, y, ms]) => window.presentRate(w, x, y, ms), [way, width, height, kWayMs]);
      if (figure === null) return null;
      return { fps: figure.fps, coreMs: (coreMs() - before) / (figure.fps * kWayMs / 1000) };
    });
  }
  await driver.close();
  return figures;
}

async function formTimes(name, engine, address) {
  const driver = await engine.open(address);
  const times = await onOneCore(`${name} forms`, () => driver.evaluate((n) => window.formTimes(n, 30), forms));
  await driver.close();
  return times;
}

const native = nativeFigure();
const site = siteWithScalarPage();
copyFileSync(fileURLToPath(new URL('web_present.html', import.meta.url)), join(site, 'present.html'));
copyFileSync(fileURLToPath(new URL('web_forms.html', import.meta.url)), join(site, 'forms.html'));
copyFileSync(process.env.VANTREL_FORMS, join(site, 'web_forms.wasm'));
const server = await serve(site);
const address = `http://127.0.0.1:${server.address().port}/`;
const launched = new Map();
async function closeAll() {
  for (const engine of launched.values()) await engine.close().catch(() => {});
  server.close();
  rmSync(site, { recursive: true, force: true });
}
// A signal ends the browsers too: WebKit's driver and X server are this
// process's children, which a signal sent to it alone would leave running.
for (const [signal, number] of [['SIGINT', 2], ['SIGTERM', 15], ['SIGHUP', 1]]) {
  process.once(signal, () => closeAll().finally(() => process.exit(128 + number)));
}
try {
  for (const name of engines) {
    launched.set(name, await launchEngine(name, { viewport: { width, height }, screen: { width, height } }));
  }
  const rows = new Map(engines.map((name) => [name, { scripted: [], floor: [], scalar: [] }]));
  for (let round = 0; round < kRounds; ++round) {
    for (const [name, engine] of launched) {
      const row = rows.get(name);
      const simd = await scripted(name, engine, address);
      row.scripted.push(simd.fps);
      row.floor.push(simd.floor);
      row.scalar.push((await scripted(name, engine, `${address}scalar.html`)).fps);
    }
  }
  for (const [name, engine] of launched) {
    Object.assign(rows.get(name), await live(name, engine, address), {
      parts: await frameParts(name, engine, address),
      ways: await presentWays(name, engine, `${address}present.html`),
      forms: await formTimes(name, engine, `${address}forms.html`),
    });
  }

  const f = (v, n = 6) => (v === undefined || v === null ? '-' : v.toFixed(1)).padStart(n);
  console.log(cpu === null
    ? `frames a second at ${width}x${height}, not pinned: this process may use CPUs ${allowed}`
    : `frames a second at ${width}x${height}, everything on CPU ${cpu}: this process, the native build and ` +
      `the ${pinnedThreads} threads of the browsers' processes`);
  console.log(`scripted: web_session.txt's frames, ${kRounds} rounds; live: a run in full screen, beside the ` +
    'engine\'s empty frame loop; its frame in ms: the module\'s work, the copy onto the canvas, the rest');
  console.log('engine     scripted (by round)   floor  scalar    live   empty    work  copy  rest');
  for (const [name, row] of rows) {
    console.log(`${name.padEnd(9)} ${row.scripted.map((v) => f(v)).join('')}  ${f(median(row.floor))}  ${f(median(row.scalar))}  ` +
      `${f(row.fps, 6)}  ${f(row.empty, 6)}  ${row.split.workMs.toFixed(2).padStart(6)}` +
      `${row.split.copyMs.toFixed(2).padStart(6)}${row.split.restMs.toFixed(1).padStart(6)}`);
  }
  if (rows.has('Chromium')) {
    const base = rows.get('Chromium').scripted;
    for (const [name, row] of rows) {
      if (name === 'Chromium') continue;
      console.log(`${name} over Chromium, scripted, by round: ${row.scripted.map((v, i) => (v / base[i]).toFixed(2)).join(' ')}`);
    }
  }
  if (native) console.log(`native (${native.set}): ${native.fps.toFixed(1)} frames a second`);
  const partNames = ['fade', 'free', 'held', 'homing', 'image', 'canvas'];
  console.log('the parts of a frame on their own, ms: the fade, the free and the held attraction, a homing step, ' +
    'the copy into the window\'s picture and onto the canvas');
  console.log(`engine    ${partNames.map((p) => p.padStart(7)).join('')}`);
  for (const [name, row] of rows) {
    console.log(`${name.padEnd(9)} ${partNames.map((p) => row.parts[p].toFixed(2).padStart(7)).join('')}`);
  }
  console.log('ways onto the screen on their own (web_present.html), frames a second / ms of the core a frame:');
  console.log(`way             ${[...rows.keys()].map((name) => name.padStart(14)).join('')}`);
  for (const way of ways) {
    console.log(`${way.padEnd(15)} ${[...rows.values()].map(({ ways: w }) => (w[way] === null ? '-'
      : `${w[way].fps.toFixed(1)} / ${w[way].coreMs.toFixed(1)}`).padStart(14)).join('')}`);
  }
  console.log('instruction forms of the kernels on their own (web_forms.cpp), ms a loop:');
  console.log(`form            ${[...rows.keys()].map((name) => name.padStart(10)).join('')}`);
  for (const form of forms) {
    console.log(`${form.padEnd(15)} ${[...rows.values()].map((row) => row.forms[form].toFixed(2).padStart(10)).join('')}`);
  }
  for (const note of strayNotes) console.log(`note: ${note}`);
} finally {
  await closeAll();
}
