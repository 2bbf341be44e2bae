// The daily loop with contacts in the real app: create one through the form, fill in its
// profile in the detail panel, give it a new category, log an interaction, set a reminder,
// and find all of it again after a restart, on screen and in tenvra.db.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { readAppDb } from './appDb';
import { AppDriver, type AppSession } from './harness';
import {
  chineseLocale,
  chord,
  clickButton,
  openWithContacts,
  pageText,
  screenshot,
  typeInto,
  waitForShell,
  waitForToast,
} from './pageActions';

const driver = new AppDriver();
let app: AppSession;
let owner: string;

const panel = '.dp-card';
const fieldInput = (label: string) =>
  `//aside[contains(@class,'dp-card')]//label[span[normalize-space(.)='${label}']]//input`;

async function tile(label: string): Promise<string> {
  const value = app.$(
    `//div[contains(@class,'dp-tile')][div[normalize-space(.)='${label}']]/div[contains(@class,'dp-tile-value')]`,
  );
  return String(await value.getProperty('textContent'));
}

/** Names in the contacts table, top to bottom. */
async function tableNames(): Promise<string[]> {
  return app.execute(() =>
    Array.from(document.querySelectorAll('.ct-row .ct-name-text')).map((n) => n.textContent ?? ''),
  );
}

beforeAll(async () => {
  await driver.start(chineseLocale());
  // One contact above and two at the strength a new contact gets, so its place is telling.
  ({ app, owner } = await openWithContacts(driver, [
    { name: '张三', strength: 80, company: '远山资本' },
    { name: '李四', strength: 50 },
    { name: '赵六', strength: 50 },
    { name: '钱七', strength: 20 },
  ]));
});

afterAll(async () => {
  await app?.deleteSession().catch(() => undefined);
  await driver.stop();
});

describe('a new contact, day one', () => {
  test('the form trims the name; the contact leads the strength-50 rows and opens in the panel', async () => {
    await clickButton(app, '新建联系人', "//nav[contains(@class,'sidebar')]");
    const nameField = app.$('input[placeholder="必填"]');
    await nameField.waitForDisplayed({ timeout: 5_000 });
    expect(await nameField.isFocused()).toBe(true);
    await nameField.addValue('  王小明 ');
    await app.$('//label[contains(normalize-space(.),"公司")]/input').addValue('星河科技');
    await clickButton(app, '创建');
    await waitForToast(app, '已创建「王小明」');

    await app.$(panel).waitForDisplayed({ timeout: 5_000 });
    expect(await app.$(`${panel} .dp-name`).getValue()).toBe('王小明');
    expect(await app.$(`${panel} .dp-subline`).getProperty('textContent')).toBe('星河科技');

    await app.$("//button[contains(@class,'nav-button')][normalize-space(.)='人脉']").click();
    await app.$('.ct-row').waitForDisplayed({ timeout: 5_000 });
    expect(await tableNames()).toEqual(['张三', '王小明', '李四', '赵六', '钱七']);
    expect(await pageText(app, '.ct-count')).toBe('共 5 位联系人');
  });

  test('city and phone are saved when the field is left', async () => {
    // Passing through the empty birthday on the way stores nothing for it.
    await app.$(fieldInput('生日')).click();
    await typeInto(app, fieldInput('城市'), '杭州');
    // Moving to the next field leaves the city, which saves it.
    await typeInto(app, fieldInput('电话'), '13800000000');
    await waitForToast(app, '已保存');
    // Clicking the name leaves the phone field, which saves it too.
    await app.$(`${panel} .dp-name`).click();
    const stored = () =>
      readAppDb(driver, (db) => db.prepare("SELECT city, phone FROM contacts WHERE name = '王小明'").get());
    await app.waitUntil(async () => (stored() as { phone?: string }).phone === '13800000000', {
      timeout: 5_000,
      timeoutMsg: 'the phone was not stored',
    });
    expect(stored()).toEqual({ city: '杭州', phone: '13800000000' });
  });

  test('a category created from the picker is assigned at once', async () => {
    await app.$(`${panel} .cat-chip`).click();
    // The menu opens beside the page, placed against the window.
    await clickButton(app, '＋ 新建分类', "//div[contains(@class,'cat-menu')]");
    const name = app.$('.cat-menu input[aria-label="分类名"]');
    await name.waitForDisplayed({ timeout: 5_000 });
    await name.addValue('客户');
    await app.keys(['Enter']);
    await waitForToast(app, '已归类');
    expect(await app.$(`${panel} .cat-chip`).getProperty('textContent')).toBe('客户');
    // The table row shows the same category.
    const rowChip = app.$(
      "//tr[contains(@class,'ct-row')][.//span[normalize-space(.)='王小明']]//button[contains(@class,'cat-chip')]",
    );
    expect(await rowChip.getProperty('textContent')).toBe('客户');
  });

  test('logging an interaction counts one and reads 今天', async () => {
    expect(await tile('联系次数')).toBe('0');
    expect(await tile('最近联系')).toBe('无记录');
    await clickButton(app, '✓ 记一次联系');
    await waitForToast(app, '已记录一次联系');
    expect(await tile('联系次数')).toBe('1');
    expect(await tile('最近联系')).toBe('今天');
    expect(await tile('强度分数')).toBe('50');
  });

  test('a reminder every 60 days', async () => {
    const toggle = app.$(`${panel} button[role="switch"]`);
    expect(await toggle.getAttribute('aria-checked')).toBe('false');
    await toggle.click();
    await waitForToast(app, '已设为每 30 天提醒');
    const frequency = app.$(`${panel} select[aria-label="提醒频率"]`);
    await frequency.waitForDisplayed({ timeout: 5_000 });
    await frequency.selectByAttribute('value', '60');
    await waitForToast(app, '已设为每 60 天提醒');
    expect(await pageText(app, panel)).toContain('天提醒一次（桌面通知 · 邮件 · 手机推送）');
    await screenshot(app, 'contacts-panel');
  });
});

describe('after a restart', () => {
  test('everything is read back from tenvra.db', async () => {
    await driver.close(app);
    const stored = readAppDb(driver, (db) => ({
      contact: db
        .prepare(
          `SELECT c.user_id, c.name, c.company, c.city, c.phone, c.birthday, c.strength, c.interaction_count, c.last_contact_at,
                  k.name AS category
             FROM contacts c LEFT JOIN rel_categories k ON k.id = c.category_id
            WHERE c.name LIKE '%王小明%'`,
        )
        .all(),
      reminder: db
        .prepare(
          "SELECT r.frequency_days, r.enabled FROM reminders r JOIN contacts c ON c.id = r.contact_id WHERE c.name = '王小明'",
        )
        .all(),
    }));
    expect(stored.contact).toEqual([
      {
        user_id: owner,
        name: '王小明',
        company: '星河科技',
        city: '杭州',
        phone: '13800000000',
        birthday: null,
        strength: 50,
        interaction_count: 1,
        last_contact_at: expect.stringMatching(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/),
        category: '客户',
      },
    ]);
    expect(Date.now() - Date.parse((stored.contact[0] as { last_contact_at: string }).last_contact_at)).toBeLessThan(
      3_600_000,
    );
    expect(stored.reminder).toEqual([{ frequency_days: 60, enabled: 1 }]);
  });

  test('and shown again in the table and the panel', async () => {
    app = await driver.open();
    await waitForShell(app);
    await app.$("//button[contains(@class,'nav-button')][normalize-space(.)='人脉']").click();
    const row = app.$("//tr[contains(@class,'ct-row')][.//span[normalize-space(.)='王小明']]");
    await row.waitForDisplayed({ timeout: 5_000 });
    expect(await row.$('.cat-chip').getProperty('textContent')).toBe('客户');
    expect(await row.getText()).toContain('星河科技');
    await row.$('.ct-name-text').click();
    await app.$(panel).waitForDisplayed({ timeout: 5_000 });
    expect(await app.$(fieldInput('城市')).getValue()).toBe('杭州');
    expect(await app.$(fieldInput('电话')).getValue()).toBe('13800000000');
    expect(await app.$(`${panel} .cat-chip`).getProperty('textContent')).toBe('客户');
    expect(await tile('联系次数')).toBe('1');
    expect(await tile('最近联系')).toBe('今天');
    expect(await app.$(`${panel} button[role="switch"]`).getAttribute('aria-checked')).toBe('true');
    expect(await app.$(`${panel} select[aria-label="提醒频率"]`).getValue()).toBe('60');
    await screenshot(app, 'contacts-after-restart');
  });
});

describe('categories for many at once', () => {
  const categoryOf = (name: string) =>
    readAppDb(driver, (db) =>
      db
        .prepare(
          `SELECT k.name FROM contacts c LEFT JOIN rel_categories k ON k.id = c.category_id AND k.deleted_at IS NULL
            WHERE c.name = ?`,
        )
        .pluck()
        .get(name),
    );

  test('the batch bar assigns the ticked contacts', async () => {
    // The panel from the previous step covers the right of the table.
    await chord(app, 'Escape');
    for (const name of ['张三', '李四']) await app.$(`button[role="checkbox"][aria-label="选择 ${name}"]`).click();
    const bar = "//div[contains(@class,'ct-batch')]";
    await app.$(bar).waitForDisplayed({ timeout: 5_000 });
    expect(await pageText(app, '.ct-batch')).toMatch(/已选\s*2\s*人/);
    await app.$(`${bar}//button[contains(@class,'cat-chip')]`).click();
    await clickButton(app, '客户', "//div[contains(@class,'cat-menu')]");
    await waitForToast(app, '已归类 2 人');
    expect(await app.$('.ct-batch').isExisting()).toBe(false);
    expect([categoryOf('张三'), categoryOf('李四'), categoryOf('赵六')]).toEqual(['客户', '客户', null]);
  });

  test('deleting the category in the manager clears it from its three contacts', async () => {
    await clickButton(app, '管理分类', "//nav[contains(@class,'sidebar')]");
    const row = "//div[contains(@class,'cm-list')]/*[.//input[@value='客户']]";
    await app.$(row).waitForDisplayed({ timeout: 5_000 });
    expect(await pageText(app, '.cm-list')).toContain('3 人');
    await clickButton(app, '删除', row);
    await clickButton(app, '确认删', row);
    await waitForToast(app, '已删除分类');
    expect(await pageText(app, '.cm-list')).toContain('还没有分类');
    await chord(app, 'Escape');
    await app.waitUntil(async () => !(await app.$('.cm-list').isExisting()), { timeout: 5_000 });
    expect(
      await app.$$("//tr[contains(@class,'ct-row')]//button[contains(@class,'cat-chip')][normalize-space(.)='客户']")
        .length,
    ).toBe(0);
    expect(['张三', '李四', '王小明'].map(categoryOf)).toEqual([null, null, null]);
    expect(
      readAppDb(driver, (db) =>
        db.prepare('SELECT count(*) FROM contacts WHERE category_id IS NOT NULL').pluck().get(),
      ),
    ).toBe(0);
  });
});
