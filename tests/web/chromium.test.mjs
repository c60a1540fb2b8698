// The page in Chromium: Debian's chromium, headless, driven by playwright-core
// (engine_checks.mjs has the checks every engine runs; page.test.mjs those
// that need what only this driver has). Its browser is $VANTREL_CHROMIUM_PATH,
// which scripts/web --test sets.
import { createRequire } from 'node:module';
import { engineChecks, pageDriver, viewport } from './engine_checks.mjs';

const { chromium } = createRequire(new URL('../../web/package.json', import.meta.url))('playwright-core');

engineChecks('Chromium', async () => {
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
});
