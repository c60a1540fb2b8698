// The page's shell: it loads vantrel.wasm (scene/ and control/ with the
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
    wasi_snapshot_preview1: { proc_exit: (code) => { throw new Error(`vantrel.wasm ended (${code})`); } },
  };
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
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

// The SIMD build where the browser runs it.
function moduleUrl() {
  const simd = typeof WebAssembly === 'object' && WebAssembly.validate(kSimdProbe);
  return simd ? 'vantrel.wasm' : 'vantrel-scalar.wasm';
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

// The window's picture onto the canvas, which takes its size.
function present() {
  const picture = windowPicture();
  if (canvas.width !== picture.width || canvas.height !== picture.height) {
    canvas.width = picture.width;
    canvas.height = picture.height;
  }
  context.putImageData(picture, 0, 0);
}

// A new run of width x height: the canvas's size and a fresh 2D context.
function openRun(width, height, readBack) {
  canvas.width = width;
  canvas.height = height;
  context = canvas.getContext('2d', { alpha: false, willReadFrequently: readBack });
  image = null;
  if (!core.vt_open(width, height)) {
    throw new NeedError(`There is not enough memory for a picture of ${width} x ${height}.`);
  }
}

// The run's size: the page's in device pixels, or smaller at the same shape
// where that would be too many pixels to keep the frame rate.
function runSize() {
  const ratio = window.devicePixelRatio || 1;
  let width = Math.max(1, Math.round(window.innerWidth * ratio));
  let height = Math.max(1, Math.round(window.innerHeight * ratio));
  if (width * height > kMaxRunPixels) {
    const scale = Math.sqrt(kMaxRunPixels / (width * height));
    width = Math.max(1, Math.floor(width * scale));
    height = Math.max(1, Math.floor(height * scale));
  }
  return { width, height };
}

// The picture: null for the demo's desktop, else an image (a grabbed frame, a
// file) drawn to cover the run as a wallpaper does, cropped and not stretched.
function loadPicture(source) {
  if (source === null) {
    core.vt_load_demo();
    return;
  }
  const width = canvas.width, height = canvas.height;
  const scratch = document.createElement('canvas');
  scratch.width = width;
  scratch.height = height;
  const draw = scratch.getContext('2d', { willReadFrequently: true });
  const sw = source.width, sh = source.height;
  const scale = Math.max(width / sw, height / sh);
  const dw = sw * scale, dh = sh * scale;
  draw.fillStyle = '#000';
  draw.fillRect(0, 0, width, height);
  draw.drawImage(source, (width - dw) / 2, (height - dh) / 2, dw, dh);
  windowPicture().data.set(draw.getImageData(0, 0, width, height).data);
  core.vt_load_screen();
}

// The tick count: milliseconds as a 32-bit unsigned value that wraps.
function now() {
  return Math.floor(performance.timeOrigin + performance.now()) >>> 0;
}

// ---- the live run ----

const run = {
  picture: null,    // what loadPicture takes
  pictureName: 'the built-in picture',
  running: false,
  advice: '',       // what the panel adds after the run, about the picture
  pressTick: 0,     // the tick of the last press of the button
  frames: 0,        // frames run since the start, for the tests
  ended: '',        // '', 'home' or 'escape'
};

function pointerAt(event) {
  const rect = canvas.getBoundingClientRect();
  return {
    x: Math.floor((event.clientX - rect.left) * canvas.width / rect.width),
    y: Math.floor((event.clientY - rect.top) * canvas.height / rect.height),
  };
}

function setPointer(event) {
  const p = pointerAt(event);
  core.vt_set_pointer(p.x, p.y);
}

// The picture on the canvas as it was before the run, as the desktop shows
// again when the program ends.
function showPicture() {
  loadPicture(run.picture);
  core.vt_start(now());  // the seed of the attractor's place, as the program's tick count
  present();
}

function prepare() {
  const { width, height } = runSize();
  openRun(width, height, false);
  showPicture();
}

// Starts a run, unless one is going: there is one frame loop at a time.
function start() {
  if (run.running) return false;
  prepare();
  $('panel').hidden = true;
  document.body.classList.add('running');
  run.running = true;
  run.frames = 0;
  run.ended = '';
  requestAnimationFrame(frame);
  return true;
}

function frame() {
  if (!run.running) return;
  core.vt_set_tick(now());
  core.vt_frame();
  ++run.frames;
  present();
  if (core.vt_quit_requests() > 0) {
    end('home');
    return;
  }
  requestAnimationFrame(frame);
}

// Where the program would end: the loop stops, full screen is left, and the
// panel offers another run. After Escape the picture shows as it was.
function end(how) {
  run.running = false;
  run.ended = how;
  document.body.classList.remove('running');
  hideMessage();
  if (how === 'escape') showPicture();
  if (fullScreenElement() !== null) document.exitFullscreen().catch(() => {});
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
  if (run.running && fullScreenElement() === null) end('escape');
}

function onKeyDown(event) {
  if (!run.running) return;
  event.preventDefault();
  const key = event.key === 'Escape' ? kEscape : (event.keyCode || kAnyKey);
  core.vt_key_down(key);
  if (core.vt_quit_requests() > 0) end('escape');
}

// The primary pointer only: a mouse's left button, a pen or a finger.
function isButton(event) {
  return event.isPrimary && (event.pointerType !== 'mouse' || event.button === 0);
}

// The button's events read the clock as the program's messages do, at the
// moment they come, not at the last frame.
function onPointerDown(event) {
  if (!run.running || !isButton(event)) return;
  event.preventDefault();
  canvas.setPointerCapture?.(event.pointerId);
  setPointer(event);
  run.pressTick = now();
  core.vt_set_tick(run.pressTick);
  core.vt_button_down();
}

function onPointerUp(event) {
  if (!run.running || !isButton(event)) return;
  setPointer(event);
  core.vt_set_tick(now());
  core.vt_button_up();
}

// The browser took the touch (or pen) over: no tap, so it lets go as a held
// press does, with one homing frame, however short it was.
function onPointerCancel(event) {
  if (!run.running || !isButton(event)) return;
  const held = (now() - run.pressTick) >>> 0;
  const longPress = core.vt_long_press_ms();
  core.vt_set_tick(held > longPress ? now() : (run.pressTick + longPress + 1) >>> 0);
  core.vt_button_up();
  core.vt_set_tick(now());
}

function onPointerMove(event) {
  if (run.running && event.isPrimary) setPointer(event);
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

// advice: what the panel says after the run, where its choices can be seen.
function usePicture(picture, name, advice = '') {
  if (run.picture instanceof HTMLImageElement) URL.revokeObjectURL(run.picture.src);
  run.picture = picture;
  run.pictureName = name;
  run.advice = advice;
  $('source').textContent = `Picture: ${name}.`;
}

// Full screen needs the click that asked for it, so it is asked first; a page
// that may not have it runs in the window.
async function enterFullScreen() {
  if (!document.fullscreenEnabled || document.fullscreenElement) return;
  try {
    await document.documentElement.requestFullscreen({ navigationUI: 'hide' });
  } catch {
    // The window it is, then.
  }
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
    const video = document.createElement('video');
    video.muted = true;
    video.playsInline = true;
    video.srcObject = stream;
    await video.play();
    if (video.requestVideoFrameCallback) {
      await new Promise((resolve) => video.requestVideoFrameCallback(resolve));
    }
    const grab = document.createElement('canvas');
    grab.width = video.videoWidth;
    grab.height = video.videoHeight;
    grab.getContext('2d').drawImage(video, 0, 0);
    return grab;
  } catch (error) {
    showMessage(`The screen could not be read (${error.message}), so the built-in picture is used.`);
    return null;
  } finally {
    for (const track of stream.getTracks()) track.stop();
  }
}

async function onCapture() {
  await begin(async () => {
    const grab = await grabScreen();
    if (grab === null) {
      usePicture(null, 'the built-in picture',
        'To share your screen, choose "Use my screen" and allow it when the browser asks.');
    } else {
      usePicture(grab, 'your screen');
    }
  });
}

// A file the browser can draw: a bitmap through createImageBitmap, and what
// that refuses (SVG, in Chromium) through an image element, or null.
async function readPicture(file) {
  try {
    return await createImageBitmap(file);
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
    if (element.naturalWidth > 0 && element.naturalHeight > 0) return element;
  } catch {
    // Not a picture, then.
  }
  URL.revokeObjectURL(url);
  return null;
}

async function onFile() {
  const file = $('file').files[0];
  $('file').value = '';
  if (!file) return;
  await begin(async () => {
    const picture = await readPicture(file);
    if (picture === null) {
      showMessage(`${file.name} is not a picture this browser can read.`);
      return false;
    }
    usePicture(picture, file.name);
    return true;
  });
}

async function onStart() {
  await begin(async () => true);
}

// One start at a time, whatever is clicked how fast: while a start is under
// way (a capture asked for, a file read, full screen requested) the choices
// are off, and one that gets through anyway is refused. choose() sets the
// picture and says false to stay on the panel.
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
    await enterFullScreen();
    start();
  } finally {
    starting = false;
    enableChoices(true);
  }
}

function canCapture() {
  return Boolean(navigator.mediaDevices && navigator.mediaDevices.getDisplayMedia);
}

// ---- start-up ----

function fail(error) {
  const message = $('message');
  message.textContent = error instanceof NeedError ? error.message : `Something went wrong: ${error.message}`;
  message.hidden = false;
  $('panel').hidden = true;
  document.body.dataset.state = 'failed';
}

async function main() {
  core = await loadCore(moduleUrl());
  if (!canCapture()) {
    $('capture').disabled = true;
    $('capture').title = 'This browser cannot capture the screen';
    $('capture').textContent = 'Screen capture not available here';
  }
  $('start').addEventListener('click', onStart);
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
  window.addEventListener('resize', () => { if (!run.running) prepare(); });
  usePicture(null, 'the built-in picture');
  prepare();
  $('panel').hidden = false;
  document.body.dataset.state = 'ready';
}

main().catch(fail);

export { canvas, core, moduleUrl, present, run };
