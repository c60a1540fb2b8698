// The page in Firefox: Debian's firefox-esr, headless, driven by puppeteer-core
// over WebDriver BiDi (engine_checks.mjs has the checks). Its browser is
// $VANTREL_FIREFOX_PATH, which scripts/web --test sets.
import { createRequire } from 'node:module';
import { engineChecks, viewport } from './engine_checks.mjs';

const puppeteer = createRequire(new URL('../../web/package.json', import.meta.url))('puppeteer-core');

engineChecks('Firefox', async () => {
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: process.env.VANTREL_FIREFOX_PATH, headless: true,
  });
  return {
    async open(url) {
      const page = await browser.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
      await page.setViewport(viewport);
      await page.goto(url);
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
        press: (key) => page.keyboard.press(key === 'Escape' ? 'Escape' : key),
        close: () => page.close(),
      };
    },
    close: () => browser.close(),
  };
});
