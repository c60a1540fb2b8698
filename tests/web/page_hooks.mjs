// The browser tests' and the benchmark's hooks into the page, which the page
// itself does not carry: injected as a module once the page is ready
// (page.addScriptTag), it imports the page's own module and puts
// window.vantrel in reach of page.evaluate:
//   state()              the run's state, the scene's homing and attractor,
//                        and the size the canvas covers in device pixels
//   modules              the site's two modules' names, by kind (simd, scalar)
//   canvasHash()         FNV-1a over the canvas's RGBA bytes, as web_replay
//                        hashes the window's picture
//   session(text)        a session script run in the wasm module (web_script.h),
//                        its pictures presented; the canvas's hashes, "quit"
//                        last if it quit: what web_replay prints for it
//   bench(text, w, h)    frames a second of the script's frames at w x h,
//                        back to back, the copy onto the canvas included
//   floor(w, h, frames)  the same for the least a frame can cost: the wasm
//                        module's vt_test_touch (every particle record and
//                        pixel read and written once), then the copy onto
//                        the canvas
//   liveFloor(ms)        frames a second of that floor on the page's animation
//                        frames, at the page's size, for ms milliseconds
//   liveSplit(ms)        the running live run's frames taken over for ms: frames
//                        a second, and the ms of a frame in the module's work,
//                        in the copy onto the canvas and in the rest (the
//                        engine showing it, and waiting for its next frame)
//   emptyLoop(ms)        frames a second of animation frames that do nothing:
//                        the engine's frame clock
//   parts(w, h, n)       the ms each part of a frame takes on its own at w x h,
//                        n times over from the built-in picture's start: the
//                        module's (vt_test_part), then the copy onto the canvas
//   starve()             the module's memory held but for a few MB, as on a
//                        device short of it
import { canvas, core, kModules, moduleUrl, openRun, present, run } from './vantrel.js';

// web_script.h's ScriptStep.
const kScriptShows = 1;
const kScriptFailed = 2;

function fnv1a(bytes) {
  let hash = 2166136261;
  for (let i = 0; i < bytes.length; ++i) hash = Math.imul(hash ^ bytes[i], 16777619) >>> 0;
  return hash;
}

function canvasHash() {
  const bytes = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  return fnv1a(bytes).toString(16).padStart(8, '0');
}

// The window's picture presented, the canvas made its size first: a script
// opens its run in the module, at a size of its own.
function show() {
  const [width, height] = new Uint32Array(core.memory.buffer, core.vt_window_picture(), 2);
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  present();
}

function cString(at) {
  const bytes = new Uint8Array(core.memory.buffer, at);
  return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
}

// Runs text to its end, presenting every picture and telling onShow; true
// when the run asked to quit. At its own size unless width and height are given.
function runScript(text, onShow, width = 0, height = 0) {
  const bytes = new TextEncoder().encode(text);
  const at = core.vt_test_script(bytes.length, width, height);
  if (at === 0) throw new Error('no memory for the script');
  new Uint8Array(core.memory.buffer, at, bytes.length).set(bytes);
  let step;
  while ((step = core.vt_test_step()) === kScriptShows) {
    show();
    onShow();
  }
  if (step === kScriptFailed) throw new Error(`script: ${cString(core.vt_test_error())}`);
  return core.vt_quit_requests() > 0;
}

function session(text) {
  const hashes = [];
  const quit = runScript(text, () => hashes.push(canvasHash()));
  return quit ? [...hashes, 'quit'] : hashes;
}

// The first picture starts the clock; the frames after it are timed.
function bench(text, width, height) {
  let frames = 0;
  let started = 0;
  runScript(text, () => {
    if (frames++ === 0) started = performance.now();
  }, width, height);
  const ms = performance.now() - started;
  return { frames: frames - 1, ms, fps: (frames - 1) * 1000 / ms };
}

function floor(width, height, frames) {
  openRun(width, height);
  present();
  const started = performance.now();
  for (let i = 1; i <= frames; ++i) {
    core.vt_test_touch(i);
    present();
  }
  const ms = performance.now() - started;
  return { frames, ms, fps: frames * 1000 / ms };
}

// Runs each() on every animation frame for ms milliseconds, timed from the
// first: the frames run and frames a second.
function onFramesFor(ms, each) {
  return new Promise((resolve) => {
    let frames = 0;
    let started = 0;
    const step = (at) => {
      if (frames === 0) started = at;
      if (frames > 0 && at - started >= ms) {
        resolve({ frames, ms: at - started, fps: frames * 1000 / (at - started) });
        return;
      }
      each(++frames);
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  });
}

function liveFloor(ms) {
  openRun(window.innerWidth, window.innerHeight);
  present();
  return onFramesFor(ms, (frame) => {
    core.vt_test_touch(frame);
    present();
  });
}

// The page's own frame (vantrel.js's frame()), timed: its loop is stopped and
// this one runs in its place, in the same full screen, at the run's size.
async function liveSplit(ms) {
  run.running = false;
  let workMs = 0, copyMs = 0;
  const { frames, ms: spent, fps } = await onFramesFor(ms, () => {
    const a = performance.now();
    core.vt_frame(Math.floor(performance.timeOrigin + a) >>> 0);
    const b = performance.now();
    present();
    workMs += b - a;
    copyMs += performance.now() - b;
  });
  return { fps, workMs: workMs / frames, copyMs: copyMs / frames, restMs: (spent - workMs - copyMs) / frames };
}

function emptyLoop(ms) {
  return onFramesFor(ms, () => {});
}

function parts(width, height, times) {
  openRun(width, height);
  core.vt_start(0, 1);
  const figures = {};
  const steps = { fade: 0, free: 1, held: 2, homing: 3, image: 4, canvas: -1 };
  for (const [name, part] of Object.entries(steps)) {
    const step = part < 0 ? present : () => core.vt_test_part(part);
    for (let i = 0; i < 5; ++i) step();
    const started = performance.now();
    for (let i = 0; i < times; ++i) step();
    figures[name] = (performance.now() - started) / times;
  }
  return figures;
}

// Blocks of 1 GB, then smaller ones down to 16 MB, for as long as any can be
// had; the MB held.
function starve() {
  let held = 0;
  for (let mb = 1024; mb >= 16; mb /= 2) {
    while (core.vt_test_hold(mb * 1024 * 1024)) held += mb;
  }
  return held;
}

window.vantrel = {
  state: () => ({
    running: run.running, settled: run.settled, frames: run.frames, ended: run.ended, width: canvas.width,
    height: canvas.height, homingFrames: core.vt_test_homing_frames(),
    attractor: { x: core.vt_test_attractor_x(), y: canvas.height - core.vt_test_attractor_y() },
    picture: run.pictureName, module: moduleUrl(),
    covers: {
      width: Math.round(canvas.clientWidth * devicePixelRatio),
      height: Math.round(canvas.clientHeight * devicePixelRatio),
    },
  }),
  modules: kModules,
  canvasHash,
  session,
  bench,
  floor,
  liveFloor,
  liveSplit,
  emptyLoop,
  parts,
  starve,
};
