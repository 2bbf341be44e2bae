// Debian's Chromium, headless, as every browser test and benchmark launches it: never a browser
// that a test tool downloads, and nothing that reaches out to the network on its own.
import { chromium } from 'playwright-core';

export const chromiumPath = '/usr/bin/chromium';

export const chromiumArgs = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--no-first-run',
];

/** Launches headless Chromium; `options` go to playwright's launch on top of the settings above. */
export function launchChromium(options = {}) {
  return chromium.launch({
    executablePath: chromiumPath,
    ...options,
    args: [...chromiumArgs, ...(options.args ?? [])],
  });
}
