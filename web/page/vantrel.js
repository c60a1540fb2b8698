// The page's shell: it loads its module (scene/ and control/ with the
// platform calls of web/web_platform.cpp), takes the picture, and turns the
// page's events into the program's: the pointer, the left button, key presses
// and a frame for every animation frame. A page does not exit, so where the
// program would end, this shows the picture and offers to start again.
//
// The browser tests and the benchmark reach into it through the names it
// exports, from a module of their own (tests/web/page_hooks.mjs).

// Above this many pixels a run is made smaller and scaled up: 1920 x 1080 keeps
// over 30 frames a second on one core where it was measured (scripts/web
// --bench), and the four times as many of a 4K screen would not.
const kMaxRunPixels = 1920 * 1080;
const kEscape = 27;
const kAnyKey = 0x41;  // for a key the browser gives no code for
const kMessageMs = 8000;

const $ = (id) => document.getElementById(id);
const canvas = $('screen');

// The module and views of its memory; the views are made again whenever the
// memory has grown, since growing detaches the old buffer.
let core = null;
let memory = null;
let image = null;  // an ImageData over the window's picture
let context = null;

class NeedError extends Error {}

async function loadCore(url) {
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    throw new NeedError('This page needs WebAssembly, which this browser lacks or has turned off.');
  }
  const imports = {
    env: { emscripten_notify_memory_growth: () => { image = null; } },
    wasi_snapshot_preview1: { proc_exit: (code) => { throw new Error(`${url} ended (${code})`); } },
  };
  let response;
  try {
    response = await fetch(url);
  } catch (error) {
    throw new NeedError(`This page could not load ${url} (${error.message}).${servedAdvice()}`);
  }
  if (!response.ok) {
    throw new NeedError(`This page could not load ${url} (${response.status} ${response.statusText}): ` +
      'the site is missing a file, or its server refused it.');
  }
  const bytes = await response.arrayBuffer();
  let instance;
  try {
    ({ instance } = await WebAssembly.instantiate(bytes, imports));
  } catch (error) {
    throw new NeedError(`This browser cannot run this page's WebAssembly (${error.message}).`);
  }
  instance.exports._initialize();
  memory = instance.exports.memory;
  return instance.exports;
}

// A module of one function that returns a v128: valid only where the browser
// has wasm's 128-bit SIMD.
const kSimdProbe = new Uint8Array([
  0, 97, 115, 109, 1, 0, 0, 0,   // magic, version
  1, 5, 1, 96, 0, 1, 123,        // types: () -> v128
  3, 2, 1, 0,                    // one function of that type
  10, 8, 1, 6, 0, 65, 0, 253, 15, 11,  // its body: i32.const 0, i8x16.splat, end
]);

// The site's two modules, the one place their names are written (the build
// reads them here): with wasm's 128-bit SIMD, and without it.
const kModules = {
  simd: 'vantrel.wasm',
  scalar: 'vantrel-scalar.wasm',
};

// The SIMD build where the browser runs it.
function moduleUrl() {
  const simd = typeof WebAssembly === 'object' && WebAssembly.validate(kSimdProbe);
  return simd ? kModules.simd : kModules.scalar;
}

// The window's picture (web/web_run.h) as an ImageData: the module says its
// width, its height and where its pixels are.
function windowPicture() {
  const [width, height, pixels] = new Uint32Array(memory.buffer, core.vt_window_picture(), 3);
  if (image === null || image.data.buffer !== memory.buffer || image.data.byteOffset !== pixels ||
      image.width !== width || image.height !== height) {
    image = new ImageData(new Uint8ClampedArray(memory.buffer, pixels, width * height * 4), width, height);
  }
  return image;
}

// The window's picture onto the canvas, which openRun made its size.
function present() {
  context.putImageData(windowPicture(), 0, 0);
}

// A new run of width x height, the one place a run's size is set: the
// module's and the canvas's.
function openRun(width, height) {
  canvas.width = width;
  canvas.height = height;
  context = canvas.getContext('2d', { alpha: false });
  image = null;
  if (!core.vt_open(width, height)) {
    throw new NeedError(`There is not enough memory here for a picture of ${width} x ${height} pixels: ` +
      'close other tabs or make the window smaller, and try again.');
  }
}

// The run's size: what the canvas covers, in device pixels, or smaller at the
// same shape where that would be too many pixels to keep the frame rate.
function runSize() {
  const ratio = window.devicePixelRatio || 1;
  let width = Math.max(1, Math.round(canvas.clientWidth * ratio));
  let height = Math.max(1, Math.round(canvas.clientHeight * ratio));
  if (width * height > kMaxRunPixels) {
    const scale = Math.sqrt(kMaxRunPixels / (width * height));
    width = Math.max(1, Math.floor(width * scale));
    height = Math.max(1, Math.floor(height * scale));
  }
  return { width, height };
}

// What vt_start takes: web_run.h's WebPicture.
const kDemoPicture = 0;
const kPagePicture = 1;

// The picture into the run, and the run started from it: null for the demo's
// desktop, else an image (a grabbed frame, a file) drawn to cover the run as
// a wallpaper does, cropped and not stretched, its RGBA bytes put where the
// module turns them into its canvas.
function startFrom(source) {
  if (source !== null) {
    const { width, height } = canvas;
    const draw = Object.assign(document.createElement('canvas'), { width, height })
      .getContext('2d', { willReadFrequently: true });
    const scale = Math.max(width / source.width, height / source.height);
    const dw = source.width * scale, dh = source.height * scale;
    draw.fillStyle = '#000';
    draw.fillRect(0, 0, width, height);
    draw.drawImage(source, (width - dw) / 2, (height - dh) / 2, dw, dh);
    new Uint8ClampedArray(memory.buffer, core.vt_picture(), width * height * 4)
      .set(draw.getImageData(0, 0, width, height).data);
  }
  core.vt_start(source === null ? kDemoPicture : kPagePicture, now());
}

// The tick count: milliseconds as a 32-bit unsigned value that wraps.
function now() {
  return Math.floor(performance.timeOrigin + performance.now()) >>> 0;
}

// ---- the live run ----

// A run takes the size of what the canvas covers afresh until that size has
// held for this many frames, and it has not been pressed: a browser may
// settle its full screen, and say so, before the page has its new size.
const kSettleFrames = 60;

const run = {
  picture: null,    // what startFrom takes
  pictureName: 'the built-in picture',
  running: false,
  fullScreen: false,  // whether this run asked for full screen and was let
  settled: false,   // past its start: a change of size no longer reopens it
  quietFrames: 0,   // frames since its size last changed, while not settled
  pointer: null,    // the last place of the pointer on the page, for a reopened run
  advice: '',       // what the panel adds after the run, about the picture
  frames: 0,        // frames run since the start, for the tests
  ended: '',        // '', 'home', 'escape' or 'failed'
};

// The pointer at (clientX, clientY) on the page, where the next frame reads
// it. The canvas shows the run whole and at its shape, centred (object-fit:
// contain): where the page's size has changed since, there are bars beside it.
function pointTo(at) {
  run.pointer = { clientX: at.clientX, clientY: at.clientY };
  const rect = canvas.getBoundingClientRect();
  const scale = Math.min(rect.width / canvas.width, rect.height / canvas.height);
  const left = rect.left + (rect.width - canvas.width * scale) / 2;
  const top = rect.top + (rect.height - canvas.height * scale) / 2;
  core.vt_pointer(Math.floor((at.clientX - left) / scale), Math.floor((at.clientY - top) / scale));
}

// The picture on the canvas as it was before the run, as the desktop shows
// again when the program ends; a start places the attractor afresh, seeded
// by the clock as the program's is.
function showPicture() {
  startFrom(run.picture);
  present();
}

function prepare() {
  const { width, height } = runSize();
  openRun(width, height);
  showPicture();
}

// Starts a run, unless one is going: there is one frame loop at a time.
function start(fullScreen) {
  if (run.running) return false;
  prepare();
  $('panel').hidden = true;
  document.body.classList.add('running');
  Object.assign(run, { running: true, fullScreen, settled: false, quietFrames: 0, pointer: null, frames: 0, ended: '' });
  requestAnimationFrame(frame);
  return true;
}

// While the run is not settled, a change of the size the canvas covers opens
// it again at the new size, the pointer where it was; false when the memory
// for that could not be had.
function followTheScreen() {
  if (run.settled) return true;
  const { width, height } = runSize();
  if (width === canvas.width && height === canvas.height) {
    run.settled = ++run.quietFrames >= kSettleFrames;
    return true;
  }
  run.quietFrames = 0;
  try {
    prepare();
  } catch (error) {
    end('failed');
    showProblem(error);
    return false;
  }
  if (run.pointer !== null) pointTo(run.pointer);
  return true;
}

function frame() {
  if (!run.running || !followTheScreen()) return;
  core.vt_frame(now());
  ++run.frames;
  present();
  if (core.vt_quit_requests() > 0) {
    end('home');
    return;
  }
  requestAnimationFrame(frame);
}

// The last run's way out of full screen, which the next run waits for: a
// change of full screen that comes late must not end the run after it.
let leaving = Promise.resolve();

function leaveFullScreen() {
  if (fullScreenElement() === null) return;
  leaving = document.exitFullscreen().catch(() => {});
}

// Where the program would end: the loop stops, full screen is left, and the
// panel offers another run. After Escape the picture shows as it was.
function end(how) {
  run.running = false;
  run.ended = how;
  document.body.classList.remove('running');
  hideMessage();
  if (how === 'escape') showPicture();
  leaveFullScreen();
  $('title').textContent = how === 'home' ? 'vantrel: the picture is back together' : 'vantrel: stopped';
  $('start').textContent = 'Start again';
  if (run.advice) $('source').textContent = `Picture: ${run.pictureName}. ${run.advice}`;
  $('panel').hidden = false;
}

// In full screen the browser takes the first Escape to leave it, and the page
// never sees the key; leaving full screen during a run is a request to stop
// all the same.
function fullScreenElement() {
  return document.fullscreenElement ?? document.webkitFullscreenElement ?? null;
}

function onFullScreenChange() {
  if (run.running && run.fullScreen && fullScreenElement() === null) end('escape');
}

function onKeyDown(event) {
  if (!run.running) return;
  event.preventDefault();
  run.settled = true;
  const key = event.key === 'Escape' ? kEscape : (event.keyCode || kAnyKey);
  core.vt_key_down(key, now());
  if (core.vt_quit_requests() > 0) end('escape');
}

// The primary pointer only: a mouse's left button, a pen or a finger.
function isButton(event) {
  return event.isPrimary && (event.pointerType !== 'mouse' || event.button === 0);
}

// The button's events are timed as the program's messages are, at the moment
// they come, not at the last frame.
function onPointerDown(event) {
  if (!run.running || !isButton(event)) return;
  event.preventDefault();
  run.settled = true;
  canvas.setPointerCapture?.(event.pointerId);
  pointTo(event);
  core.vt_button_down(now());
}

function onPointerUp(event) {
  if (!run.running || !isButton(event)) return;
  pointTo(event);
  core.vt_button_up(now());
}

// The browser took the touch (or pen) over: the module says what that does.
function onPointerCancel(event) {
  if (run.running && isButton(event)) core.vt_button_cancel(now());
}

function onPointerMove(event) {
  if (run.running && event.isPrimary) pointTo(event);
}

// ---- pictures ----

function showMessage(text) {
  const message = $('message');
  message.textContent = text;
  message.hidden = false;
  clearTimeout(showMessage.timer);
  showMessage.timer = setTimeout(hideMessage, kMessageMs);
}

function hideMessage() {
  $('message').hidden = true;
}

// What went wrong, in the user's words where the page knows them.
function showProblem(error) {
  showMessage(error instanceof NeedError ? error.message : `Something went wrong: ${error.message}`);
}

// advice: what the panel says after the run, where its choices can be seen.
function usePicture(picture, name, advice = '') {
  if (run.picture instanceof HTMLImageElement) URL.revokeObjectURL(run.picture.src);
  run.picture = picture;
  run.pictureName = name;
  run.advice = advice;
  $('source').textContent = `Picture: ${name}.`;
}

// Full screen needs the click that asked for it, so it is asked first; a page
// that may not have it runs in the window. True when the browser took the
// request, which it may say before the page is in full screen.
async function enterFullScreen() {
  if (!document.fullscreenEnabled || fullScreenElement() !== null) return false;
  try {
    await document.documentElement.requestFullscreen({ navigationUI: 'hide' });
    return true;
  } catch {
    return false;  // the window it is, then
  }
}

// How long a shared screen has to send its first picture.
const kCaptureMs = 3000;

// The first frame of the shared screen on a canvas. A surface on which nothing
// moves may send no frame to wait for: after kCaptureMs the video's current
// picture is taken, if it has one.
async function firstFrame(stream) {
  const video = Object.assign(document.createElement('video'), { muted: true, playsInline: true, srcObject: stream });
  const [track] = stream.getVideoTracks();
  let timer;
  let onEnded;
  const stopped = new Promise((resolve, reject) => {
    onEnded = () => reject(new Error('the sharing was stopped before it sent a picture'));
    if (!track || track.readyState === 'ended') onEnded();
    track?.addEventListener('ended', onEnded);
  });
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => (video.readyState >= video.HAVE_CURRENT_DATA ? resolve()
      : reject(new Error(`no picture came in ${kCaptureMs / 1000} seconds`))), kCaptureMs);
  });
  const shown = video.play().then(() => (video.requestVideoFrameCallback
    ? new Promise((resolve) => video.requestVideoFrameCallback(resolve)) : undefined));
  try {
    await Promise.race([shown, stopped, late]);
  } finally {
    clearTimeout(timer);
    track?.removeEventListener('ended', onEnded);
  }
  if (video.videoWidth === 0 || video.videoHeight === 0) throw new Error('the shared screen has no size');
  const grab = Object.assign(document.createElement('canvas'), { width: video.videoWidth, height: video.videoHeight });
  grab.getContext('2d').drawImage(video, 0, 0);
  return grab;
}

// One frame of the screen the user picks, or null with a message saying why not.
async function grabScreen() {
  let stream;
  try {
    stream = await navigator.mediaDevices.getDisplayMedia({ video: true, audio: false });
  } catch (error) {
    // The run starts at once with the panel hidden, so the message names no
    // button; the panel's own line says what to do after the run.
    const refused = error && error.name === 'NotAllowedError';
    showMessage(refused
      ? 'Screen capture was refused, so the built-in picture is used.'
      : `The screen could not be captured (${error && error.message}), so the built-in picture is used.`);
    return null;
  }
  try {
    return await firstFrame(stream);
  } catch (error) {
    showMessage(`The screen could not be read (${error.message}), so the built-in picture is used.`);
    return null;
  } finally {
    for (const track of stream.getTracks()) track.stop();
  }
}

const kShareAdvice = 'To share your screen, choose "Use my screen" and allow it when the browser asks.';

async function onCapture() {
  await begin(async () => {
    const grab = await grabScreen();
    if (grab !== null) usePicture(grab, 'your screen');
    else usePicture(null, 'the built-in picture', kShareAdvice);
  });
}

// A file the browser can draw: a bitmap through createImageBitmap, and what
// that refuses (SVG, in Chromium) through an image element; else why not.
async function readPicture(file) {
  try {
    return { picture: await createImageBitmap(file) };
  } catch {
    // An image element may still read it.
  }
  // The element is drawn again at each run's size, so its URL is kept while
  // it is the picture.
  const url = URL.createObjectURL(file);
  const element = new Image();
  element.src = url;
  try {
    await element.decode();
    if (element.naturalWidth > 0 && element.naturalHeight > 0) return { picture: element };
  } catch {
    // Not a picture it can read, then.
  }
  URL.revokeObjectURL(url);
  // A browser refuses a picture of too many pixels as it does one that is
  // not a picture at all: its header tells them apart.
  const size = pictureSize(new DataView(await file.slice(0, kHeaderBytes).arrayBuffer()));
  if (size !== null) {
    return { problem: `${file.name} is a picture of ${size.width} x ${size.height} pixels that this ` +
      'browser could not decode: too large for it, or damaged. Choose a smaller picture.' };
  }
  return { problem: `${file.name} is not a picture this browser can read.` };
}

// As far into a file as its size may be written (a JPEG's comes after its metadata).
const kHeaderBytes = 256 * 1024;

// The width and height a PNG, GIF, BMP or JPEG file's header gives, or null.
function pictureSize(bytes) {
  const at = (i, n) => i + n <= bytes.byteLength;
  const sized = (width, height) => (width > 0 && height > 0 ? { width, height } : null);
  if (at(0, 24) && bytes.getUint32(0) === 0x89504E47 && bytes.getUint32(12) === 0x49484452) {  // \x89PNG, IHDR
    return sized(bytes.getUint32(16), bytes.getUint32(20));
  }
  if (at(0, 10) && bytes.getUint32(0) === 0x47494638) {  // GIF8
    return sized(bytes.getUint16(6, true), bytes.getUint16(8, true));
  }
  if (at(0, 26) && bytes.getUint16(0) === 0x424D) {  // BM; rows go up when the height is negative
    return sized(bytes.getInt32(18, true), Math.abs(bytes.getInt32(22, true)));
  }
  if (at(0, 2) && bytes.getUint16(0) === 0xFFD8) {  // a JPEG's segments up to its frame header
    for (let i = 2; at(i, 9) && bytes.getUint8(i) === 0xFF; i += 2 + bytes.getUint16(i + 2)) {
      const marker = bytes.getUint8(i + 1);
      if (marker >= 0xC0 && marker <= 0xCF && marker !== 0xC4 && marker !== 0xC8 && marker !== 0xCC) {
        return sized(bytes.getUint16(i + 7), bytes.getUint16(i + 5));
      }
    }
  }
  return null;
}

async function onFile() {
  const file = $('file').files[0];
  $('file').value = '';
  if (!file) return;
  await begin(async () => {
    const { picture, problem } = await readPicture(file);
    if (problem) {
      showMessage(problem);
      return false;
    }
    usePicture(picture, file.name);
    return true;
  });
}

// One start at a time, whatever is clicked how fast: while a start is under
// way (a capture asked for, a file read, full screen requested) the choices
// are off, and one that gets through anyway is refused. choose() sets the
// picture and says false to stay on the panel. A start that fails says why,
// and the panel stays.
let starting = false;

function enableChoices(on) {
  $('start').disabled = !on;
  $('capture').disabled = !on || !canCapture();
  $('file').disabled = !on;
  $('choose').classList.toggle('disabled', !on);
}

async function begin(choose) {
  if (starting || run.running) return;
  starting = true;
  enableChoices(false);
  hideMessage();
  try {
    if (await choose() === false) return;
    await leaving;
    start(await enterFullScreen());
  } catch (error) {
    leaveFullScreen();
    showProblem(error);
  } finally {
    starting = false;
    enableChoices(true);
  }
}

function canCapture() {
  return Boolean(navigator.mediaDevices && navigator.mediaDevices.getDisplayMedia);
}

// ---- start-up ----

// Opened as a file, the browser may run the page but not let it fetch its module.
function servedAdvice() {
  return location.protocol === 'file:' ? ` ${$('unstarted').textContent.trim()}` : '';
}

function fail(error) {
  showProblem(error);
  clearTimeout(showMessage.timer);
  $('panel').hidden = true;
  document.body.dataset.state = 'failed';
}

async function main() {
  document.body.dataset.state = 'loading';
  core = await loadCore(moduleUrl());
  if (!canCapture()) {
    $('capture').disabled = true;
    $('capture').title = 'This browser cannot capture the screen';
    $('capture').textContent = 'Screen capture not available here';
  }
  $('start').addEventListener('click', () => begin(async () => true));
  $('capture').addEventListener('click', onCapture);
  $('file').addEventListener('change', onFile);
  window.addEventListener('keydown', onKeyDown);
  document.addEventListener('fullscreenchange', onFullScreenChange);
  document.addEventListener('webkitfullscreenchange', onFullScreenChange);
  canvas.addEventListener('pointerdown', onPointerDown);
  canvas.addEventListener('pointerup', onPointerUp);
  canvas.addEventListener('pointercancel', onPointerCancel);
  canvas.addEventListener('pointermove', onPointerMove);
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  // Between runs the picture follows the page's size; a run keeps its own.
  window.addEventListener('resize', () => {
    if (run.running) return;
    try {
      prepare();
    } catch (error) {
      showProblem(error);
    }
  });
  usePicture(null, 'the built-in picture');
  prepare();
  $('panel').hidden = false;
  document.body.dataset.state = 'ready';
}

main().catch(fail);

export { canvas, core, kModules, moduleUrl, openRun, present, run };
