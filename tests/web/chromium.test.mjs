// The page in Chromium: Debian's chromium, headless, driven by playwright-core
// (engines.mjs launches it; engine_checks.mjs has the checks every engine
// runs, page.test.mjs those that need what only this driver has). Its browser
// is $VANTREL_CHROMIUM_PATH, which scripts/web --test sets.
import { engineChecks, viewport } from './engine_checks.mjs';
import { launchEngine } from './engines.mjs';

engineChecks('Chromium', () => launchEngine('Chromium', { viewport }));
