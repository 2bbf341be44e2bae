// Two screenshots opened as images in headless Chromium, for the scripts that compare them.
import { readFile, writeFile } from 'node:fs/promises';
import { launchChromium } from '../../test/kit/chromium.mjs';

const dataUrl = async (file) => 'data:image/png;base64,' + (await readFile(file)).toString('base64');

/**
 * Loads the PNG files `a` and `b` into a page as `window.shots` (two images), then runs
 * `inPage(args)` there and returns its result.
 */
export async function withShotPair(a, b, inPage, args) {
  const browser = await launchChromium();
  try {
    const page = await browser.newPage();
    await page.evaluate(
      async (urls) => {
        const load = (u) =>
          new Promise((ok) => {
            const i = new Image();
            i.onload = () => ok(i);
            i.src = u;
          });
        window.shots = await Promise.all(urls.map(load));
      },
      [await dataUrl(a), await dataUrl(b)],
    );
    return await page.evaluate(inPage, args);
  } finally {
    await browser.close();
  }
}

/** Writes the picture of a data: URL to a file. */
export const writeDataUrl = (file, url) => writeFile(file, Buffer.from(url.split(',')[1], 'base64'));
