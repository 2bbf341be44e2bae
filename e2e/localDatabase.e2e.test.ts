// The local database when it cannot be used normally, and the bridge under hostile input,
// in the real app: a file that is no database, a configuration folder that cannot be
// written, messages nested without end, lone surrogates, and statements aimed at other files.
import { spawnSync } from 'node:child_process';
import { accessSync, chmodSync, constants, existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, afterEach, describe, expect, test } from 'vitest';
import { AppDriver, invoke, type AppSession } from './harness';
import {
  chineseLocale,
  clickButton,
  openWithContacts,
  pageText,
  screenshot,
  waitForShell,
  waitForText,
  waitForToast,
} from './pageActions';

const drivers: AppDriver[] = [];
let app: AppSession | undefined;

async function started(): Promise<AppDriver> {
  const driver = new AppDriver();
  drivers.push(driver);
  await driver.start(chineseLocale());
  return driver;
}

/** Makes a folder unwritable by its mode or, for root, by the immutable flag; gives the undo. */
function makeReadOnly(folder: string): () => void {
  chmodSync(folder, 0o555);
  let immutable = false;
  try {
    accessSync(folder, constants.W_OK);
    immutable = spawnSync('chattr', ['+i', folder]).status === 0;
  } catch {
    // the mode alone holds
  }
  return () => {
    if (immutable) spawnSync('chattr', ['-i', folder]);
    chmodSync(folder, 0o755);
  };
}

afterEach(async () => {
  await app?.deleteSession().catch(() => undefined);
  app = undefined;
});

afterAll(async () => {
  for (const driver of drivers) await driver.stop();
});

describe('a tenvra.db that is no database', () => {
  test('stays on screen with its place, the reason and a retry, and is left untouched', async () => {
    const driver = await started();
    const file = join(driver.configDir, 'tenvra.db');
    const junk = 'this is no database, just some text long enough for a header'.repeat(4);
    writeFileSync(file, junk);
    app = await driver.open();
    await waitForShell(app);
    await waitForText(app, '无法打开本地数据库');
    // Long after the toast has gone, the failure is still what the main area shows.
    await new Promise((r) => setTimeout(r, 3_500));
    const main = await pageText(app, '.shell-main');
    expect(main).toContain('无法打开本地数据库');
    expect(main).toContain(file);
    expect(main).toContain('file is not a database');
    expect(main).toContain('数据库文件未作任何改动');
    expect(main).not.toContain('还没有联系人');
    await screenshot(app, 'database-unreadable');
    expect(readFileSync(file, 'utf8')).toBe(junk);

    // The user moves the broken file away and retries: a fresh database opens.
    rmSync(file);
    await clickButton(app, '重试');
    await waitForText(app, '还没有联系人');
    expect(await pageText(app, '.shell-main')).not.toContain('无法打开本地数据库');
  });
});

describe('a configuration folder that cannot be written', () => {
  test('shows the stored contacts and refuses edits with a clear text', async () => {
    const driver = await started();
    const opened = await openWithContacts(driver, [
      { name: '林一', strength: 80 },
      { name: '林二', strength: 60 },
    ]);
    await driver.close(opened.app);
    const undo = makeReadOnly(driver.configDir);
    try {
      app = await driver.open();
      await waitForShell(app);
      await app.$('canvas.star-canvas').waitForDisplayed({ timeout: 10_000 });
      expect(await pageText(app, '.shell-readonly')).toContain('只读');
      await app.$("//button[contains(@class,'nav-button')][normalize-space(.)='人脉']").click();
      const row = app.$("//tr[contains(@class,'ct-row')][.//span[normalize-space(.)='林一']]");
      await row.waitForDisplayed({ timeout: 5_000 });
      await row.$('.ct-name-text').click();
      await clickButton(app, '✓ 记一次联系');
      await waitForToast(app, '本地数据库只读（所在文件夹或文件不可写），修改未保存');
      await screenshot(app, 'database-read-only');
      expect(existsSync(join(driver.configDir, 'tenvra.db-wal'))).toBe(false);
    } finally {
      undo();
    }
  });
});

describe('the bridge under hostile input', () => {
  test('refuses deep nesting, mends lone surrogates and reaches no other file', async () => {
    const driver = await started();
    app = await driver.open();
    await waitForShell(app);
    const db = 'sqlite:tenvra.db';
    // A page script can hand the bridge any text, not only what JSON.stringify makes.
    const nested = await app.executeAsync((done: (v: unknown) => void) => {
      const depth = 100_000;
      const message = `{"cmd":"plugin:sql|select","args":{"db":"sqlite:tenvra.db","query":"SELECT ?","values":[${'['.repeat(depth)}${']'.repeat(depth)}]}}`;
      document.addEventListener('tenvra:reply', (event) => {
        const detail = String((event as CustomEvent).detail);
        if (detail.startsWith('777001:')) done(detail.slice('777001:'.length));
      });
      document.dispatchEvent(new CustomEvent('tenvra:invoke', { detail: `777001:${message}` }));
    });
    expect(nested).toBe('0:the bridge message is nested deeper than 256 levels');

    expect(await invoke(app, 'plugin:sql|execute', { db, query: 'CREATE TABLE odd (s TEXT)', values: [] })).toEqual([
      0, 0,
    ]);
    // Built in the page: a pasted note with half of a surrogate pair.
    const inserted = await app.executeAsync((done: (v: unknown) => void) => {
      const note = 'note ' + String.fromCharCode(0xd800) + ' end';
      (window as unknown as { __TENVRA__: { invoke(c: string, a: object): Promise<string> } }).__TENVRA__
        .invoke('plugin:sql|execute', { db: 'sqlite:tenvra.db', query: 'INSERT INTO odd VALUES (?)', values: [note] })
        .then(
          (text) => done(JSON.parse(text)),
          (e: Error) => done({ failure: e.message }),
        );
    });
    expect(inserted).toEqual([1, 1]);
    expect(await invoke(app, 'plugin:sql|select', { db, query: 'SELECT s FROM odd', values: [] })).toEqual([
      { s: 'note \ufffd end' },
    ]);

    const outside = join(driver.configDir, '..', `tenvra-e2e-attach-${process.pid}.db`);
    const attached = await invoke(app, 'plugin:sql|execute', {
      db,
      query: `ATTACH DATABASE '${outside}' AS a`,
      values: [],
    });
    expect(attached).toEqual({ failure: 'error returned from database: not authorized' });
    expect(existsSync(outside)).toBe(false);
    // The app is still alive and answering.
    expect(await invoke(app, 'plugin:sql|select', { db, query: 'SELECT 1 AS one', values: [] })).toEqual([{ one: 1 }]);
  });
});
