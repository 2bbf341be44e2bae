// The star map inside the real app: a drawn canvas with its toolbar and legend, the legend's
// filter, and a click on a node opening that contact.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { AppDriver, type AppSession } from './harness';
import { chineseLocale, chord, clickButton, openWithContacts, pageText, screenshot } from './pageActions';

const driver = new AppDriver();
let app: AppSession;

const categories = [
  { name: '客户', color: '#ff9500' },
  { name: '同学', color: '#34c759' },
];
const contacts = [
  { name: '林一', strength: 92, category: '客户', company: '青松科技' },
  { name: '林二', strength: 81, category: '客户' },
  { name: '林三', strength: 66, category: '同学' },
  { name: '林四', strength: 58, category: '客户' },
  { name: '林五', strength: 47, category: '同学' },
  { name: '林六', strength: 35 },
  { name: '林七', strength: 28 },
  { name: '林八', strength: 12 },
];

const toolbar = '.star-toolbar';

/** Share of canvas pixels that are clearly lit: stars, rings and labels against the dark sky. */
async function litShare(): Promise<number> {
  return app.execute(() => {
    const canvas = document.querySelector('canvas.star-canvas') as HTMLCanvasElement;
    const { data } = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height);
    let lit = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] + data[i + 1] + data[i + 2] > 240) lit += 1;
    return lit / (data.length / 4);
  });
}

async function panelName(): Promise<string | null> {
  return app.execute(() => (document.querySelector('.dp-card .dp-name') as HTMLInputElement | null)?.value ?? null);
}

beforeAll(async () => {
  await driver.start(chineseLocale());
  ({ app } = await openWithContacts(driver, contacts, categories));
  await app.$('canvas.star-canvas').waitForDisplayed({ timeout: 10_000 });
});

afterAll(async () => {
  await app?.deleteSession().catch(() => undefined);
  await driver.stop();
});

describe('the graph view', () => {
  test('draws the map on a canvas that fills the main area, with toolbar and legend', async () => {
    const canvas = app.$('canvas.star-canvas');
    const size = await canvas.getSize();
    const area = await app.$('.star-map').getSize();
    expect(size).toEqual(area);
    expect(size.width).toBeGreaterThan(800);
    // Give the entrance a moment, then expect a lit but mostly dark sky.
    await app.waitUntil(async () => (await litShare()) > 0.001, {
      timeout: 5_000,
      timeoutMsg: 'the canvas stayed dark',
    });
    expect(await litShare()).toBeLessThan(0.5);

    const tools = await pageText(app, toolbar);
    expect(tools).toMatch(/共\s*8\s*位/);
    for (const label of ['⌂ 复位', '⟳ 旋转', '1° 直接人脉', '批 100']) expect(tools).toContain(label);
    const legend = await pageText(app, '.star-legend');
    expect(legend).toContain('关系分类');
    expect(legend).toContain('客户');
    expect(legend).toContain('同学');
    await screenshot(app, 'starmap');
  });

  test('the legend filters the map to one category and back', async () => {
    await clickButton(app, '客户', "//div[contains(@class,'star-legend')]");
    await app.waitUntil(async () => (await pageText(app, toolbar)).includes('筛选中 3 人'), { timeout: 5_000 });
    expect(await pageText(app, '.star-legend')).toContain('清除');
    await screenshot(app, 'starmap-filtered');
    await clickButton(app, '客户', "//div[contains(@class,'star-legend')]");
    await app.waitUntil(async () => !(await pageText(app, toolbar)).includes('筛选中'), { timeout: 5_000 });
  });

  test('the mode button steps through rotate, breathe and still', async () => {
    const within = "//div[contains(@class,'star-toolbar')]";
    await clickButton(app, '⟳ 旋转', within);
    await clickButton(app, '◉ 呼吸', within);
    expect(await pageText(app, toolbar)).toContain('⏸\uFE0E 静止');
  });
});

describe('clicking a node', () => {
  test('opens that contact in the detail panel', async () => {
    // Locating flies the camera until the node sits in the middle of the map; the map stands still.
    await app.$('.star-search-input').addValue('林三');
    const result = app.$('.star-search-row');
    await result.waitForClickable({ timeout: 5_000 });
    expect(await result.$('.star-search-name').getProperty('textContent')).toBe('林三');
    await result.click();
    await app.waitUntil(async () => (await panelName()) === '林三', { timeout: 5_000 });
    await chord(app, 'Escape');
    await app.waitUntil(async () => (await panelName()) === null, { timeout: 5_000 });
    // The fly-to eases over a few dozen frames.
    await app.pause(1_500);

    await app.$('canvas.star-canvas').click();
    await app.waitUntil(async () => (await panelName()) === '林三', {
      timeout: 5_000,
      timeoutMsg: 'no panel after the click',
    });
    await screenshot(app, 'starmap-clicked');
  });
});

describe('the command palette over the map', () => {
  test('finds a contact by company and opens it', async () => {
    await chord(app, 'Escape');
    await app.waitUntil(async () => (await panelName()) === null, { timeout: 5_000 });
    await chord(app, 'Control', 'k');
    const input = app.$('.palette-input');
    await input.waitForDisplayed({ timeout: 5_000 });
    // Blanks around the query are ignored; the company matches.
    await input.addValue(' 青松 ');
    await app.waitUntil(async () => (await pageText(app, '.palette-list')).includes('林一'), { timeout: 5_000 });
    await chord(app, 'Enter');
    await app.waitUntil(async () => (await panelName()) === '林一', { timeout: 5_000 });
    expect(await app.$('.palette-input').isExisting()).toBe(false);
  });
});
