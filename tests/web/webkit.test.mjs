// The page in WebKit: Debian's WebKitGTK MiniBrowser on an Xvfb of its own,
// driven by selenium-webdriver through WebKitWebDriver (engines.mjs launches
// it; engine_checks.mjs has the checks).
import { engineChecks, viewport } from './engine_checks.mjs';
import { launchEngine } from './engines.mjs';

engineChecks('WebKit', () => launchEngine('WebKit', { viewport }));
