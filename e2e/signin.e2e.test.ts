// Signing in in the real app, against tenvra-server: local contacts are claimed by the account,
// the session survives a restart through the secret store only, and signing out returns to local mode.
import { spawnSync } from 'node:child_process';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { goodPassword, newEmail, startServer, type TestServer } from '../backend/tests/serverHarness';
import { readAppDb } from './appDb';
import { AppDriver } from './harness';
import { startKeyring, type PrivateBus } from './keyring';
import { chineseLocale, openWithContacts, pageText, signInFromMenu, waitForShell } from './pageActions';

let server: TestServer;
let bus: PrivateBus;
const driver = new AppDriver();
const email = newEmail();
let accountId = '';

beforeAll(async () => {
  server = await startServer();
  const { data, error } = await server.client().auth.signUp({ email, password: goodPassword });
  if (error) throw error;
  accountId = data.user!.id;
  bus = await startKeyring();
  await driver.start({
    ...chineseLocale(),
    ...bus.env,
    TENVRA_BACKEND_URL: server.url,
    TENVRA_BACKEND_KEY: server.anonKey,
  });
});

afterAll(async () => {
  await driver.stop();
  bus?.stop();
  await server?.stop();
});

const owners = () =>
  readAppDb(driver, (db) =>
    db
      .prepare('SELECT DISTINCT user_id FROM contacts')
      .all()
      .map((r) => (r as { user_id: string }).user_id),
  );

test('sign in from the account menu, claim, restart signed in, sign out to local mode', async () => {
  const opened = await openWithContacts(driver, [
    { name: '本地甲', strength: 70 },
    { name: '本地乙', strength: 40 },
  ]);
  let app = opened.app;
  const owner = opened.owner;
  expect(owner).toMatch(/^dev-/);
  expect(await pageText(app, '.user-block')).toContain('本地模式');

  // The overlay closes by itself and the account's name takes the user block.
  await signInFromMenu(app, email, goodPassword);
  await app.waitUntil(async () => (await app.$$('.signin-heading').length) === 0);
  await app.waitUntil(async () => owners().join() === accountId, {
    timeout: 10_000,
    timeoutMsg: 'rows were not claimed',
  });
  await driver.close(app);

  // Nothing of the session in plain files: not in the database, the window state or the web view's storage.
  const leak = spawnSync('grep', ['-rlaE', 'refresh_token|eyJhbGciOiJIUzI1NiIs', driver.configDir]);
  expect(leak.stdout.toString()).toBe('');

  app = await driver.open();
  await waitForShell(app);
  await app.waitUntil(async () => (await pageText(app, '.user-block')).includes(email), {
    timeout: 20_000,
    timeoutMsg: 'the session did not survive the restart',
  });

  await app.$('.user-button').click();
  await app.$("//button[@role='menuitem'][normalize-space(.)='退出登录']").click();
  await app.waitUntil(async () => (await pageText(app, '.user-block')).includes('本地模式'), { timeout: 20_000 });
  // Local mode shows the device's own rows: the account's stay in the file but out of sight.
  await app.waitUntil(async () => (await pageText(app)).includes('还没有联系人'), { timeout: 10_000 });
  expect(owners()).toEqual([accountId]);
  await driver.close(app);
});
