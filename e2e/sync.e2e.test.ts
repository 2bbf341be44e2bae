// Two instances of the real app on one account against tenvra-server: an edit travels by
// "立即同步", encryption leaves PostgreSQL with ciphertext only, the second device (never unlocked)
// is locked and sends nothing plain, it joins with the passphrase, and after a restart it is
// still unlocked from the secret store alone.
import { spawnSync } from 'node:child_process';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { goodPassword, newEmail, startServer, type TestServer } from '../backend/tests/serverHarness';
import { AppDriver, type AppSession } from './harness';
import { startKeyring, type PrivateBus } from './keyring';
import {
  chineseLocale,
  clickButton,
  fillField,
  pageText,
  signInFromMenu,
  waitForShell,
  waitForToast,
} from './pageActions';

let server: TestServer;
const buses: PrivateBus[] = [];
const first = new AppDriver();
const second = new AppDriver();
const email = newEmail();
const passphrase = 'tenvra passphrase 1';

beforeAll(async () => {
  server = await startServer();
  const { error } = await server.client().auth.signUp({ email, password: goodPassword });
  if (error) throw error;
  for (const driver of [first, second]) {
    const bus = await startKeyring();
    buses.push(bus);
    await driver.start({
      ...chineseLocale(),
      ...bus.env,
      TENVRA_BACKEND_URL: server.url,
      TENVRA_BACKEND_KEY: server.anonKey,
    });
  }
});

afterAll(async () => {
  await first.stop();
  await second.stop();
  buses.forEach((b) => b.stop());
  await server?.stop();
});

const sidebar = "//nav[contains(@class,'sidebar')]";

async function openPanel(app: AppSession) {
  // The sidebar entry also shows the current mode beside its label.
  const entry = app.$(`${sidebar}//button[contains(normalize-space(.),'同步设置')]`);
  await entry.waitForClickable({ timeout: 10_000 });
  await entry.click();
  await app.$('//*[normalize-space(.)="同步设置" and not(self::button)]').waitForDisplayed({ timeout: 10_000 });
}

async function closePanel(app: AppSession) {
  const close = app.$('.sp-close');
  await close.waitForClickable({ timeout: 10_000 });
  await close.click();
  await close.waitForExist({ reverse: true, timeout: 10_000 });
}

/** Signed in, switched to cloud sync, on the contacts table. */
async function start(driver: AppDriver): Promise<AppSession> {
  const app = await driver.open();
  await waitForShell(app);
  await signInFromMenu(app, email, goodPassword);
  await openPanel(app);
  await app.$("//button[.//*[normalize-space(.)='云同步']]").click();
  await waitForToast(app, '已切换：云同步');
  await closePanel(app);
  await clickButton(app, '人脉', sidebar);
  return app;
}

async function syncNow(app: AppSession) {
  await openPanel(app);
  await clickButton(app, '立即同步');
  await waitForToast(app, '已同步');
  await closePanel(app);
}

async function encryption(app: AppSession, action: '启用' | '解锁', toast: string) {
  await openPanel(app);
  await fillField(app, 'input[placeholder="加密口令（≥8位）"]', passphrase);
  await clickButton(app, action);
  await waitForToast(app, toast);
  await closePanel(app);
}

test('an edit travels by sync now; encryption keeps the server blind and the second device readable', async () => {
  const a = await start(first);
  await clickButton(a, '新建联系人', sidebar);
  await fillField(a, 'input[placeholder="必填"]', '同步甲');
  await clickButton(a, '创建');
  await syncNow(a);

  let b = await start(second);
  await b.waitUntil(async () => (await pageText(b)).includes('同步甲'), {
    timeout: 20_000,
    timeoutMsg: 'the contact did not arrive',
  });

  // Encryption on the first device: the server keeps only ciphertext of the personal fields.
  await encryption(a, '启用', '已启用端到端加密，数据已加密上云');
  expect(server.sql('select count(*) from contacts where name is not null')).toBe('0');
  expect(server.sql('select count(*) from contacts where enc is not null')).toBe('1');
  await clickButton(a, '新建联系人', sidebar);
  await fillField(a, 'input[placeholder="必填"]', '加密乙');
  await clickButton(a, '创建');
  await syncNow(a);
  expect(server.sql('select count(*) from contacts where name is not null')).toBe('0');

  // The second device, never unlocked, is locked: what it writes stays on it, nothing goes out plain.
  await syncNow(b);
  expect(await pageText(b)).not.toContain('加密乙');
  await clickButton(b, '新建联系人', sidebar);
  await fillField(b, 'input[placeholder="必填"]', '锁着写的丙');
  await clickButton(b, '创建');
  await syncNow(b);
  expect(server.sql('select count(*) from contacts where name is not null')).toBe('0');
  expect(server.sql("select count(*) from contacts where name = '锁着写的丙'")).toBe('0');
  await openPanel(b);
  expect(await pageText(b)).toContain('● 已锁定');
  await closePanel(b);

  // It reads the sealed contact once it has the passphrase, and its own goes up sealed.
  await encryption(b, '解锁', '已解锁');
  await b.waitUntil(async () => (await pageText(b)).includes('加密乙'), {
    timeout: 20_000,
    timeoutMsg: 'the sealed contact did not open',
  });
  expect(server.sql('select count(*) from contacts where name is not null')).toBe('0');
  expect(server.sql('select count(*) from contacts where enc is not null')).toBe('3');
  await syncNow(a);
  await a.waitUntil(async () => (await pageText(a)).includes('锁着写的丙'), {
    timeout: 20_000,
    timeoutMsg: 'the locked device’s contact did not arrive sealed',
  });

  // After a restart the device is still unlocked, with the passphrase only in the secret store.
  await second.close(b);
  const leak = spawnSync('grep', ['-rla', passphrase, second.configDir]);
  expect(leak.stdout.toString()).toBe('');
  b = await second.open();
  await waitForShell(b);
  await openPanel(b);
  await b.waitUntil(async () => (await pageText(b)).includes('● 已开启'), {
    timeout: 20_000,
    timeoutMsg: 'not unlocked after the restart',
  });
  await closePanel(b);
  await second.close(b);
  await first.close(a);
});
