// The page in Firefox: Debian's firefox-esr, headless, driven by puppeteer-core
// over WebDriver BiDi (engines.mjs launches it; engine_checks.mjs has the
// checks). Its browser is $VANTREL_FIREFOX_PATH, which scripts/web --test sets.
import { engineChecks, viewport } from './engine_checks.mjs';
import { launchEngine } from './engines.mjs';

engineChecks('Firefox', () => launchEngine('Firefox', { viewport }));
