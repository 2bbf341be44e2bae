// The contacts table with 2 000 contacts in the real app: only a window of rows is mounted, yet
// ticking, assigning, searching and opening work anywhere in the list, and the menu of the very
// last row opens whole inside the window.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { readAppDb, type SeedContact } from './appDb';
import { AppDriver, type AppSession } from './harness';
import { chineseLocale, chord, clickButton, openWithContacts, pageText, screenshot, waitForToast } from './pageActions';

const driver = new AppDriver();
let app: AppSession;

const count = 2000;
const surnames = '王李张刘陈杨赵黄周吴';
const people: SeedContact[] = Array.from({ length: count }, (_, i) => ({
  // Unique names; the weakest contact (last row) is 末位, one in the middle works at 远山资本.
  name: i === count - 1 ? '末位' : `${surnames[i % 10]}${i}`,
  strength: 99 - Math.floor((i * 98) / count),
  company: i === 1234 ? '远山资本' : '星河科技',
}));

const categoryOf = (name: string) =>
  readAppDb(driver, (db) =>
    db
      .prepare('SELECT k.name FROM contacts c LEFT JOIN rel_categories k ON k.id = c.category_id WHERE c.name = ?')
      .pluck()
      .get(name),
  );
const mountedRows = () => app.execute(() => document.querySelectorAll('.ct-row').length);
const row = (name: string) => `//tr[contains(@class,'ct-row')][.//span[normalize-space(.)='${name}']]`;

beforeAll(async () => {
  await driver.start(chineseLocale());
  ({ app } = await openWithContacts(driver, people, [{ name: '客户', color: '#34c759' }]));
  await chord(app, 'Control', '2');
  await app.$('.ct-row').waitForDisplayed({ timeout: 10_000 });
});

afterAll(async () => {
  await app?.deleteSession().catch(() => undefined);
  await driver.stop();
});

describe('a table of 2 000 contacts', () => {
  test('counts them all but mounts only the rows in view', async () => {
    expect(await pageText(app, '.ct-count')).toBe(`共 ${count} 位联系人`);
    expect(await mountedRows()).toBeLessThan(120);
  });

  test('the last row, scrolled to, opens its menu inside the window and assigns', async () => {
    await app.execute(() => {
      const card = document.querySelector('.ct-card')!;
      card.scrollTop = card.scrollHeight;
    });
    await app.$(row('末位')).waitForDisplayed({ timeout: 10_000 });
    // The heading line still sits on top of the card.
    const heading = await app.execute(() => {
      const card = document.querySelector('.ct-card')!.getBoundingClientRect();
      return document.querySelector('.ct-table th')!.getBoundingClientRect().top - card.top;
    });
    expect(Math.abs(heading)).toBeLessThan(2);

    await app.$(`${row('末位')}//button[contains(@class,'cat-chip')]`).click();
    const menu = app.$('.cat-menu');
    await menu.waitForDisplayed({ timeout: 5_000 });
    const box = await app.execute(() => {
      const r = document.querySelector('.cat-menu')!.getBoundingClientRect();
      return { top: r.top, bottom: r.bottom, height: window.innerHeight };
    });
    expect(box.top).toBeGreaterThanOrEqual(0);
    expect(box.bottom).toBeLessThanOrEqual(box.height);
    await screenshot(app, 'large-table-last-row-menu');
    await clickButton(app, '客户', "//div[contains(@class,'cat-menu')]");
    await waitForToast(app, '已归类');
    await app.waitUntil(async () => categoryOf('末位') === '客户', {
      timeout: 5_000,
      timeoutMsg: 'the category was not stored',
    });
    expect(await mountedRows()).toBeLessThan(120);
  });

  test('search finds a row deep in the list; ticking and the batch bar work on it', async () => {
    const search = app.$('input[aria-label="搜索联系人"]');
    await search.click();
    await search.addValue('远山');
    await app.waitUntil(async () => (await pageText(app, '.ct-count')) === `1 / ${count} 位`, { timeout: 5_000 });
    const name = people[1234]!.name;
    await app.$(`button[role="checkbox"][aria-label="选择 ${name}"]`).click();
    expect(await pageText(app, '.ct-batch')).toMatch(/已选\s*1\s*人/);
    await app.$("//div[contains(@class,'ct-batch')]//button[contains(@class,'cat-chip')]").click();
    await clickButton(app, '客户', "//div[contains(@class,'cat-menu')]");
    await waitForToast(app, '已归类 1 人');
    await app.waitUntil(async () => categoryOf(name) === '客户', {
      timeout: 5_000,
      timeoutMsg: 'the bulk category was not stored',
    });

    await app.$(`${row(name)}//span[contains(@class,'ct-name-text')]`).click();
    await app.$('.dp-card').waitForDisplayed({ timeout: 5_000 });
    expect(await app.$('.dp-card .dp-name').getValue()).toBe(name);
    await chord(app, 'Escape');

    // Clearing the search brings back the whole list, still only a window of it mounted.
    await search.click();
    await app.keys(['Control', 'a']);
    await app.keys(['Backspace']);
    await app.waitUntil(async () => (await pageText(app, '.ct-count')) === `共 ${count} 位联系人`, { timeout: 5_000 });
    expect(await mountedRows()).toBeLessThan(120);
  });
});
