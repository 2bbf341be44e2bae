// Bringing contacts in and taking them out in the real app: a vCard file through the contacts
// view's import button with its preview, the rows on screen and in tenvra.db, an export read
// back from the file the save dialog named, and a merge of two duplicates.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { parseCsv } from '../contacts/transfer/csv';
import { parseVcards } from '../contacts/transfer/vcard';
import { readAppDb } from './appDb';
import { AppDriver, type AppSession } from './harness';
import { chineseLocale, clickButton, openWithContacts, pageText, waitForText, waitForToast } from './pageActions';

const files = mkdtempSync(join(tmpdir(), 'tenvra-transfer-'));
const savePath = join(files, 'export.out');
const driver = new AppDriver();
let app: AppSession;
let owner: string;

const card = (lines: string[]) => ['BEGIN:VCARD', 'VERSION:3.0', ...lines, 'END:VCARD'].join('\r\n');
const phoneFile = join(files, '手机通讯录.vcf');
writeFileSync(
  phoneFile,
  [
    card(['FN:张三', 'ORG:远山资本', 'TEL;TYPE=CELL:139 0000 0001', 'NOTE:从手机导入']),
    card([
      'N:王;小明;;;',
      'FN:王小明',
      'ORG:星河科技',
      'TITLE:产品经理',
      'TEL;TYPE=CELL:+86 138 0013 8000',
      'EMAIL:ming@example.com',
      'CATEGORIES:客户',
      'BDAY:--0503',
    ]),
    card(['FN:李雷', 'TEL:13700000000', 'X-PHONE-CUSTOM:ignored']),
    card(['VERSION:3.0', 'X-ONLY:nothing to call it by']),
  ].join('\r\n'),
);

async function tableNames(): Promise<string[]> {
  return app.execute(() =>
    Array.from(document.querySelectorAll('.ct-row .ct-name-text')).map((n) => n.textContent ?? ''),
  );
}

/** Hands a file to the import's file input, as the system's file dialog would. */
async function chooseImportFile(path: string): Promise<void> {
  await app.execute(() => document.querySelector('[data-testid="import-file"]')?.removeAttribute('hidden'));
  await app.$('[data-testid="import-file"]').addValue(path);
}

beforeAll(async () => {
  await driver.start({ ...chineseLocale(), TENVRA_SAVE_PATH: savePath });
  ({ app, owner } = await openWithContacts(driver, [
    { name: '张三', strength: 80, company: '远山资本', interactionCount: 2 },
    { name: '钱七', strength: 40 },
  ]));
  await app.$("//button[contains(@class,'nav-button')][normalize-space(.)='人脉']").click();
  await app.$('.ct-row').waitForDisplayed({ timeout: 10_000 });
});

afterAll(async () => {
  await app?.deleteSession().catch(() => undefined);
  await driver.stop();
  rmSync(files, { recursive: true, force: true });
});

describe('import', () => {
  test('the preview says what will happen before anything is written', async () => {
    await chooseImportFile(phoneFile);
    await app.$('[data-testid="import-add-count"]').waitForDisplayed({ timeout: 20_000 });
    expect(await pageText(app, '[data-testid="import-add-count"]')).toBe('将添加 2 位联系人');
    expect(await pageText(app, '[data-testid="import-duplicate-count"]')).toContain('1 位看起来已经存在');
    expect(await pageText(app, '[data-testid="import-skip-count"]')).toBe('跳过 1 条：');
    const dialog = await pageText(app, '[role="dialog"]');
    expect(dialog).toContain('第 4 张名片：没有姓名、公司、电话或邮箱');
    expect(dialog).toContain('将新建分类：客户');
    expect(readAppDb(driver, (db) => db.prepare('SELECT count(*) AS n FROM contacts').get())).toEqual({ n: 2 });
  });

  test('confirming with "merge" adds the new ones, merges the known one, and stores them pending', async () => {
    await app.$("//label[contains(@class,'tr-choice')][normalize-space(.)='合并到已有联系人']").click();
    await clickButton(app, '确认导入');
    await waitForToast(app, '已导入 2 位联系人，合并 1 位');
    expect((await tableNames()).sort()).toEqual(['张三', '李雷', '王小明', '钱七'].sort());

    const rows = readAppDb(driver, (db) =>
      db
        .prepare(
          `SELECT c.name, c.phone, c.email, c.role, c.birthday, c.notes, c.user_id, c.synced, k.name AS category
        FROM contacts c LEFT JOIN rel_categories k ON k.id = c.category_id WHERE c.deleted_at IS NULL ORDER BY c.name`,
        )
        .all(),
    );
    expect(rows).toEqual([
      {
        name: '张三',
        phone: '139 0000 0001',
        email: null,
        role: null,
        birthday: null,
        notes: '从手机导入',
        user_id: owner,
        synced: 0,
        category: null,
      },
      {
        name: '李雷',
        phone: '13700000000',
        email: null,
        role: null,
        birthday: null,
        notes: null,
        user_id: owner,
        synced: 0,
        category: null,
      },
      {
        name: '王小明',
        phone: '+86 138 0013 8000',
        email: 'ming@example.com',
        role: '产品经理',
        birthday: '5月3日',
        notes: null,
        user_id: owner,
        synced: 0,
        category: '客户',
      },
      {
        name: '钱七',
        phone: null,
        email: null,
        role: null,
        birthday: null,
        notes: null,
        user_id: owner,
        synced: 0,
        category: null,
      },
    ]);
  });
});

describe('export', () => {
  test('vCard: the file named by the save dialog holds every contact with its category', async () => {
    await clickButton(app, '导出', "//div[contains(@class,'ct-tools')]");
    await app.$("//div[@role='dialog'][@aria-label='导出联系人']").waitForDisplayed({ timeout: 5_000 });
    await clickButton(app, '导出', "//div[@role='dialog']");
    await waitForToast(app, '已导出 4 位联系人');
    const parsed = parseVcards(readFileSync(savePath, 'utf8'));
    expect(parsed.contacts.map((c) => c.name).sort()).toEqual(['张三', '李雷', '王小明', '钱七'].sort());
    expect(parsed.contacts.find((c) => c.name === '王小明')).toMatchObject({
      categories: ['客户'],
      email: 'ming@example.com',
    });
  });

  test('CSV: UTF-8 with a byte-order mark, our own header', async () => {
    await clickButton(app, '导出', "//div[contains(@class,'ct-tools')]");
    await app.$("//label[contains(@class,'tr-choice')][starts-with(normalize-space(.),'CSV')]").click();
    await clickButton(app, '导出', "//div[@role='dialog']");
    await waitForToast(app, '已导出 4 位联系人');
    const bytes = readFileSync(savePath);
    expect([...bytes.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    const records = parseCsv(bytes.subarray(3).toString('utf8'));
    expect(records[0].cells.slice(0, 3)).toEqual(['姓名', '职位', '公司']);
    expect(records).toHaveLength(5);
  });
});

describe('duplicates', () => {
  test('importing again with "add" makes a pair that the merge dialog folds into one contact', async () => {
    const again = join(files, 'again.vcf');
    writeFileSync(again, card(['FN:李 雷', 'TEL:137-0000-0000', 'NOTE:第二张名片']));
    await chooseImportFile(again);
    await app
      .$("//label[contains(@class,'tr-choice')][normalize-space(.)='仍然添加']")
      .waitForDisplayed({ timeout: 20_000 });
    await app.$("//label[contains(@class,'tr-choice')][normalize-space(.)='仍然添加']").click();
    await clickButton(app, '确认导入');
    await waitForToast(app, '已导入 1 位联系人');

    await app.$("//button[contains(@class,'ct-tool')][starts-with(normalize-space(.),'可能重复')]").click();
    await app.$('[data-testid="duplicate-pair"]').waitForDisplayed({ timeout: 5_000 });
    expect(await pageText(app, '[data-testid="duplicate-pair"] .tr-pair-names')).toBe('李雷 ↔ 李 雷');
    await clickButton(app, '合并…');
    await clickButton(app, '合并', "//div[contains(@class,'tr-actions')]");
    await waitForToast(app, '已合并「李雷」');
    await waitForText(app, '没有发现可能重复的联系人。');

    const rows = readAppDb(driver, (db) =>
      db
        .prepare(
          "SELECT name, notes, deleted_at IS NOT NULL AS gone, synced FROM contacts WHERE name IN ('李雷', '李 雷') ORDER BY name",
        )
        .all(),
    );
    expect(rows).toEqual([
      { name: '李 雷', notes: '第二张名片', gone: 1, synced: 0 },
      { name: '李雷', notes: '第二张名片', gone: 0, synced: 0 },
    ]);
    expect(await tableNames()).not.toContain('李 雷');
  });
});
