// The shell in local mode on a fresh configuration directory: first start, the database it
// creates, the language picker across a restart, and the command palette's shortcut.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { AppDriver, type AppSession } from './harness';
import { openAppDb } from './appDb';
import { byText, chineseLocale, chord, pageText, screenshot, waitForShell, waitForText } from './pageActions';

const driver = new AppDriver();
let app: AppSession;

beforeAll(async () => {
  await driver.start(chineseLocale());
  app = await driver.open();
  await waitForShell(app);
});

afterAll(async () => {
  await app?.deleteSession().catch(() => undefined);
  await driver.stop();
});

describe('first start', () => {
  test('opens on the empty state in Chinese, in local mode', async () => {
    await waitForText(app, '还没有联系人');
    const text = await pageText(app);
    expect(text).toContain('＋ 新建联系人');
    expect(text).toContain('刷新看看');
    expect(await pageText(app, '.user-button')).toContain('本地模式');
    expect(await app.execute(() => localStorage.getItem('tenvra_device_id'))).toMatch(/^dev-[0-9a-f-]{36}$/);
    await screenshot(app, 'shell-empty');
  });

  test('creates the four local tables in tenvra.db', async () => {
    const db = openAppDb(driver);
    try {
      const tables = db
        .prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")
        .all()
        .map((row) => (row as { name: string }).name);
      expect(tables).toEqual(expect.arrayContaining(['contacts', 'rel_categories', 'reminders', 'sync_meta']));
      expect(db.prepare('SELECT count(*) AS n FROM contacts').get()).toEqual({ n: 0 });
    } finally {
      db.close();
    }
  });
});

describe('the command palette', () => {
  test('Control+K opens it with every command and Escape closes it', async () => {
    await chord(app, 'Control', 'k');
    const input = app.$('.palette-input');
    await input.waitForDisplayed({ timeout: 5_000 });
    expect(await input.isFocused()).toBe(true);
    const rows = await pageText(app, '.palette-list');
    const labels = [
      '前往 图谱',
      '前往 人脉',
      '前往 洞察',
      '刷新数据',
      '管理分类',
      '导入联系人',
      '导出联系人',
      '查找重复联系人',
    ];
    for (const label of labels) expect(rows).toContain(label);
    await screenshot(app, 'shell-palette');
    await chord(app, 'Escape');
    await app.waitUntil(async () => !(await app.$('.palette-input').isExisting()), { timeout: 5_000 });
    // Control+K toggles: pressed twice it opens and closes again.
    await chord(app, 'Control', 'k');
    await app.$('.palette-input').waitForDisplayed({ timeout: 5_000 });
    await chord(app, 'Control', 'k');
    await app.waitUntil(async () => !(await app.$('.palette-input').isExisting()), { timeout: 5_000 });
  });
});

describe('the language picker', () => {
  test('switches the sidebar to English and keeps the choice across a restart', async () => {
    await app.$('.user-button').click();
    const picker = app.$('#shell-lang');
    await picker.waitForDisplayed({ timeout: 5_000 });
    await picker.selectByAttribute('value', 'en');
    await waitForText(app, 'Graph');
    const sidebar = await pageText(app, '.sidebar');
    for (const label of ['People', 'Insights', 'New contact', 'Quick search']) expect(sidebar).toContain(label);
    expect(sidebar).not.toContain('图谱');
    expect(await pageText(app)).toContain('No contacts yet');

    await driver.close(app);
    app = await driver.open();
    await waitForShell(app);
    await waitForText(app, 'No contacts yet');
    expect(await pageText(app, '.sidebar')).toContain('People');
    expect(await app.execute(() => localStorage.getItem('tenvra_lang'))).toBe('en');
    expect(await byText(app, 'Graph', 'span').isDisplayed()).toBe(true);
    await screenshot(app, 'shell-english-after-restart');
  });
});
