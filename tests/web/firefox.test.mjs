// The page in Firefox: Debian's firefox-esr, headless, driven by puppeteer-core
// over WebDriver BiDi (engine_checks.mjs has the checks). Its browser is
// $VANTREL_FIREFOX_PATH, which scripts/web --test sets.
import { createRequire } from 'node:module';
import { engineChecks, pageDriver, viewport } from './engine_checks.mjs';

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
      return pageDriver(page, errors);
    },
    close: () => browser.close(),
  };
});
