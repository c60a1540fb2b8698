// The three engines as the browser tests and the benchmark drive them, each
// launched by launchEngine(name, options) and giving the calls engine_checks.mjs
// names: open(url) gives a driver of the page, close() ends the browser.
//   Chromium  Debian's chromium, headless, through playwright-core
//             ($VANTREL_CHROMIUM_PATH)
//   Firefox   Debian's firefox-esr, headless, through puppeteer-core over
//             WebDriver BiDi ($VANTREL_FIREFOX_PATH)
//   WebKit    Debian's WebKitGTK MiniBrowser, which has no headless mode, on
//             an Xvfb of its own, through selenium-webdriver and
//             WebKitWebDriver. Classic WebDriver has no console events: the
//             checks listen for the page's errors in it.
// options: viewport, the page's size ({ width, height }); screen, the size
// of the screen that full screen covers in Firefox and WebKit (WebKit's
// Xvfb; Chromium's headless full screen keeps the viewport).
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { createRequire } from 'node:module';

const require = createRequire(new URL('../../web/package.json', import.meta.url));
const kMiniBrowser = process.env.VANTREL_MINIBROWSER ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const kStartMs = 30000;

// The driver over a page of Playwright's (Chromium) or Puppeteer's (Firefox),
// whose calls have the same names; errors holds what the page reported since
// the last call, which fails the next.
export function pageDriver(page, errors) {
  return {
    evaluate: async (fn, arg) => {
      const value = await page.evaluate(fn, arg);
      if (errors.length > 0) throw new Error(`the page reported: ${errors.splice(0).join('; ')}`);
      return value;
    },
    click: (id) => page.click(`#${id}`),
    move: (x, y) => page.mouse.move(x, y),
    down: () => page.mouse.down(),
    up: () => page.mouse.up(),
    clickAt: (x, y) => page.mouse.click(x, y),
    press: (key) => page.keyboard.press(key),
    close: () => page.close(),
  };
}

async function launchChromium({ viewport }) {
  const { chromium } = require('playwright-core');
  // Playwright passes --no-sandbox itself when it runs as root.
  const browser = await chromium.launch({ executablePath: process.env.VANTREL_CHROMIUM_PATH });
  return {
    async open(url) {
      const page = await browser.newPage({ viewport, deviceScaleFactor: 1 });
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      await page.goto(url);
      return pageDriver(page, errors);
    },
    close: () => browser.close(),
  };
}

async function launchFirefox({ viewport, screen }) {
  const puppeteer = require('puppeteer-core');
  const env = screen ? { ...process.env, MOZ_HEADLESS_WIDTH: String(screen.width), MOZ_HEADLESS_HEIGHT: String(screen.height) }
    : process.env;
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: process.env.VANTREL_FIREFOX_PATH, headless: true, env,
  });
  return {
    async open(url) {
      const page = await browser.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
      await page.setViewport(viewport);
      await page.goto(url);
      return pageDriver(page, errors);
    },
    close: () => browser.close(),
  };
}

// An X server on a display it chooses, which it says on a pipe once it
// listens. What it says on the way (the displays it found taken) is shown only
// if it fails to start.
function startXvfb({ width, height }) {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let told = '';
  xvfb.stderr.on('data', (data) => { told = (told + data).slice(-4096); });
  return new Promise((resolve, reject) => {
    let said = '';
    xvfb.stdio[3].on('data', (data) => {
      said += data;
      if (said.includes('\n')) resolve({ xvfb, display: `:${said.trim()}` });
    });
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${told.trim().split('\n').slice(-3).join('; ')}`)));
  });
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    }).once('error', reject);
  });
}

async function driverReady(port) {
  const started = Date.now();
  for (;;) {
    try {
      if ((await fetch(`http://127.0.0.1:${port}/status`)).ok) return;
    } catch {
      // not listening yet
    }
    if (Date.now() - started > kStartMs) throw new Error('WebKitWebDriver did not start');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

async function launchWebKit({ viewport, screen = { width: 1280, height: 800 } }) {
  const { Builder, By, Key, Origin } = require('selenium-webdriver');
  const children = [];
  const stop = () => { for (const child of children.reverse()) child.kill(); };
  let session;
  try {
    const { xvfb, display } = await startXvfb(screen);
    children.push(xvfb);
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
    children.push(driver);
    await driverReady(port);
    session = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: kMiniBrowser, args: ['--automation'] },
    }).build();
    await session.manage().window().setRect(viewport);
  } catch (error) {
    await session?.quit().catch(() => {});
    stop();
    throw error;
  }
  return {
    async open(url) {
      await session.get(url);
      return {
        evaluate: (fn, arg) => session.executeScript(`return (${fn})(arguments[0]);`, arg),
        click: async (id) => (await session.findElement(By.id(id))).click(),
        move: (x, y) => session.actions().move({ x, y, origin: Origin.VIEWPORT }).perform(),
        down: () => session.actions().press().perform(),
        up: () => session.actions().release().perform(),
        clickAt: (x, y) => session.actions().move({ x, y, origin: Origin.VIEWPORT }).click().perform(),
        press: (key) => {
          const k = key === 'Escape' ? Key.ESCAPE : key;
          return session.actions().keyDown(k).keyUp(k).perform();
        },
        close: async () => {},
      };
    },
    async close() {
      await session.quit().catch(() => {});
      stop();
    },
  };
}

const launchers = { Chromium: launchChromium, Firefox: launchFirefox, WebKit: launchWebKit };
export const engineNames = Object.keys(launchers);

export function launchEngine(name, options) {
  return launchers[name](options);
}
