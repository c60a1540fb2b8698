// The page's shell: it loads vantrel.wasm (scene/ and control/ with the
// platform calls of web/web_platform.cpp), takes the picture, and turns the
// page's events into the program's: the pointer, the left button, key presses
// and a frame for every animation frame. A page does not exit, so where the
// program would end, this shows the picture and offers to start again.
//
// ?script=NAME runs scripts/NAME.txt instead, with a fixed clock, and puts the
// hash of the canvas after every frame in window.vantrelScript: web_replay
// runs the same script natively and must print the same hashes.

// Above this many pixels a run is made smaller and scaled up: 1920 x 1080 keeps
// over 30 frames a second on one core where it was measured (scripts/web
// --bench), and the four times as many of a 4K screen would not.
const kMaxRunPixels = 1920 * 1080;
const kEscape = 27;
const kAnyKey = 0x41;  // for a key the browser gives no code for
const kMessageMs = 8000;
const kLongPressMs = 1000;  // as control/frame_controller.h has it

const $ = (id) => document.getElementById(id);
const canvas = $('screen');

// The module and views of its memory; the views are made again whenever the
// memory has grown, since growing detaches the old buffer.
let core = null;
let memory = null;
let image = null;  // an ImageData over the window's pixels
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

// The SIMD build where the browser runs it; ?build=scalar asks for the other.
function moduleUrl() {
  const scalar = new URLSearchParams(location.search).get('build') === 'scalar' ||
    typeof WebAssembly !== 'object' || !WebAssembly.validate(kSimdProbe);
  return scalar ? 'vantrel-scalar.wasm' : 'vantrel.wasm';
}

function windowImage() {
  if (image === null || image.data.buffer !== memory.buffer) {
    const bytes = new Uint8ClampedArray(memory.buffer, core.vt_screen(), canvas.width * canvas.height * 4);
    image = new ImageData(bytes, canvas.width, canvas.height);
  }
  return image;
}

function present() {
  context.putImageData(windowImage(), 0, 0);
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
  windowImage().data.set(draw.getImageData(0, 0, width, height).data);
  core.vt_load_screen();
}

// The tick count: milliseconds as a 32-bit unsigned value that wraps.
function now() {
  return Math.floor(performance.timeOrigin + performance.now()) >>> 0;
}

// Anywhere from 0 to the size inclusive, as the program's start-up places it.
function randomPlace(size) {
  return Math.floor(Math.floor(Math.random() * 32768) * size / 32767);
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
  core.vt_start(randomPlace(canvas.width), randomPlace(canvas.height));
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
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  $('title').textContent = how === 'home' ? 'vantrel: the picture is back together' : 'vantrel: stopped';
  $('start').textContent = 'Start again';
  if (run.advice) $('source').textContent = `Picture: ${run.pictureName}. ${run.advice}`;
  $('panel').hidden = false;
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
  core.vt_set_tick(held > kLongPressMs ? now() : (run.pressTick + kLongPressMs + 1) >>> 0);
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

// ---- the deterministic mode and the benchmark ----

function fnv1a(bytes) {
  let hash = 2166136261;
  for (let i = 0; i < bytes.length; ++i) hash = Math.imul(hash ^ bytes[i], 16777619) >>> 0;
  return hash;
}

function canvasHash() {
  const bytes = context.getImageData(0, 0, canvas.width, canvas.height).data;
  return fnv1a(bytes).toString(16).padStart(8, '0');
}

// The commands of web/web_script.h, with the same meaning; after each frame
// (and at each show) onFrame is told. Stops early when the run asks to quit.
function runScript(text, onFrame, size = null) {
  let tick = 0;
  let opened = false;
  const lines = text.split('\n');
  for (let n = 0; n < lines.length && core.vt_quit_requests() === 0; ++n) {
    const words = lines[n].replace(/#.*/, '').trim().split(/\s+/).filter((w) => w !== '');
    if (words.length === 0) continue;
    const [command, ...rest] = words;
    const [a, b] = rest.map(Number);
    const fail = (why) => { throw new Error(`script line ${n + 1}: ${why}`); };
    if (command === 'size' && rest.length === 2 && !opened) {
      const width = size ? size.width : a, height = size ? size.height : b;
      openRun(width, height, size === null);
      core.vt_load_demo();
      core.vt_start(0, 0);
      present();
      opened = true;
    } else if (!opened) {
      fail('the script must start with size');
    } else if (command === 'attractor' && rest.length === 2) {
      core.vt_set_attractor(a, b);
    } else if (command === 'tick' && rest.length === 1) {
      tick = a >>> 0;
      core.vt_set_tick(tick);
    } else if (command === 'pointer' && rest.length === 2) {
      core.vt_set_pointer(a, b);
    } else if (command === 'down' && rest.length === 0) {
      core.vt_button_down();
    } else if (command === 'up' && rest.length === 0) {
      core.vt_button_up();
    } else if (command === 'key' && rest.length === 1) {
      core.vt_key_down(a);
    } else if (command === 'frames' && rest.length === 2) {
      for (let i = 0; i < a && core.vt_quit_requests() === 0; ++i) {
        tick = (tick + b) >>> 0;
        core.vt_set_tick(tick);
        core.vt_frame();
        present();
        onFrame();
      }
    } else if (command === 'show' && rest.length === 0) {
      present();
      onFrame();
    } else {
      fail(`not a command this knows: ${lines[n].trim()}`);
    }
  }
  return core.vt_quit_requests() > 0;
}

async function runScriptPage(name) {
  $('panel').hidden = true;
  const response = await fetch(`scripts/${encodeURIComponent(name)}.txt`);
  if (!response.ok) throw new Error(`no script ${name} (${response.status})`);
  const hashes = [];
  const quit = runScript(await response.text(), () => hashes.push(canvasHash()));
  window.vantrelScript = { hashes, quit };
  document.body.dataset.state = 'script-done';
}

// Frames a second of the script's frames at width x height, back to back:
// each frame the core's work and the copy onto the canvas, which is what a
// frame costs the page; the display's refresh rate caps what it shows.
function bench(text, width, height) {
  let frames = 0;
  let started = 0;
  runScript(text, () => {
    if (frames++ === 0) started = performance.now();
  }, { width, height });
  // The first frame starts the clock; the others are timed.
  const ms = performance.now() - started;
  return { frames: frames - 1, ms, fps: (frames - 1) * 1000 / ms };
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
  window.vantrel = {
    state: () => ({
      running: run.running, frames: run.frames, ended: run.ended, width: canvas.width,
      height: canvas.height, homingFrames: core.vt_homing_frames(),
      attractor: { x: core.vt_attractor_x(), y: canvas.height - core.vt_attractor_y() },
      picture: run.pictureName, module: moduleUrl(),
    }),
    canvasHash,
    bench,
  };
  const script = new URLSearchParams(location.search).get('script');
  if (script) {
    await runScriptPage(script);
    return;
  }
  if (!canCapture()) {
    $('capture').disabled = true;
    $('capture').title = 'This browser cannot capture the screen';
    $('capture').textContent = 'Screen capture not available here';
  }
  $('start').addEventListener('click', onStart);
  $('capture').addEventListener('click', onCapture);
  $('file').addEventListener('change', onFile);
  window.addEventListener('keydown', onKeyDown);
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
