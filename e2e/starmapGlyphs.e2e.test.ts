// Names on the star map in the real app on a machine without a system CJK font: every label
// that is stamped looks exactly like its text painted once its faces have loaded, so none
// keeps a box drawn before its glyphs arrived.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { AppDriver, type AppSession } from './harness';
import { commonNames, compareLabelsWithRepaint, recordLabelPictures, type LabelCheck } from './labelGlyphs';
import { chineseLocale, clickButton, openWithContacts, screenshot } from './pageActions';

const driver = new AppDriver();
let app: AppSession;
const names = commonNames(200);
// Every contact in a category, so that every name is drawn at the fitted zoom; the first
// hundred fill the first page, the second hundred are first drawn when the page turns.
const categories = [
  { name: '同事', color: '#4aa3df' },
  { name: '朋友', color: '#34c759' },
];
const contacts = names.map((name, i) => ({ name, strength: 95 - i * 0.4, category: categories[i % 2]!.name }));

beforeAll(async () => {
  await driver.start(chineseLocale());
  ({ app } = await openWithContacts(driver, contacts, categories));
  await app.setWindowRect(null, null, 1400, 900);
  await app.$('canvas.star-canvas').waitForDisplayed({ timeout: 10_000 });
  await app.setTimeout({ script: 60_000 });
});

afterAll(async () => {
  await app?.deleteSession().catch(() => undefined);
  await driver.stop();
});

async function fontsSettled(): Promise<void> {
  await app.waitUntil(async () => app.execute(() => document.fonts.status === 'loaded'), { timeout: 20_000 });
  await app.pause(1500);
}

// The mode button goes rotate → breathe → still; a still map keeps every label in its place.
async function stillMode(): Promise<void> {
  const within = "//div[contains(@class,'star-toolbar')]";
  await clickButton(app, '⟳ 旋转', within);
  await clickButton(app, '◉ 呼吸', within);
}

function expectWhole(check: LabelCheck, page: string[]): void {
  const shown = new Set(check.checked);
  // Nearly every name of the page is compared (a few may sit under others or off the view).
  expect(page.filter((n) => shown.has(n)).length).toBeGreaterThanOrEqual(90);
  expect(check.differing).toEqual([]);
}

describe('labels on the star map', () => {
  test('names drawn at start, before their glyphs arrived, are whole', async () => {
    await recordLabelPictures(app);
    await stillMode();
    await fontsSettled();
    expectWhole(await compareLabelsWithRepaint(app), names.slice(0, 100));
    await screenshot(app, 'starmap-labels-first-page');
  });

  test('names first drawn when the page turns are whole', async () => {
    await clickButton(app, '›', "//div[contains(@class,'star-toolbar')]");
    await app.waitUntil(async () => (await app.$('.star-toolbar').getText()).includes('101–200'), { timeout: 5_000 });
    await fontsSettled();
    expectWhole(await compareLabelsWithRepaint(app), names.slice(100));
    await screenshot(app, 'starmap-labels-second-page');
  });
});
