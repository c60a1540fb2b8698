// The page in WebKit: Debian's WebKitGTK MiniBrowser (it has no headless mode,
// so it gets an Xvfb of its own), driven by selenium-webdriver through
// WebKitWebDriver (engine_checks.mjs has the checks). Classic WebDriver has
// no console events: the checks listen for the page's errors in it.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { createRequire } from 'node:module';
import { engineChecks, viewport } from './engine_checks.mjs';

const require = createRequire(new URL('../../web/package.json', import.meta.url));
const { Builder, By, Key, Origin } = require('selenium-webdriver');
const kMiniBrowser = process.env.VANTREL_MINIBROWSER ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const kStartMs = 30000;

// An X server on a display it chooses, which it says on a pipe once it listens.
function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'inherit', 'pipe'] });
  return new Promise((resolve, reject) => {
    let said = '';
    xvfb.stdio[3].on('data', (data) => {
      said += data;
      if (said.includes('\n')) resolve({ xvfb, display: `:${said.trim()}` });
    });
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended (${code})`)));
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

engineChecks('WebKit', async () => {
  const children = [];
  const stop = () => { for (const child of children.reverse()) child.kill(); };
  let session;
  try {
    const { xvfb, display } = await startXvfb();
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
});
