// One reminder on every surface, in the real app against tenvra-server: a contact last met seven
// days ago with a 7-day reminder is in the due list, one desktop notice names them, and after the
// user opts in from the sync settings panel, the server mails them one digest.
import { afterAll, beforeAll, expect, test } from 'vitest';
import { contactRow } from '../backend/tests/accounts';
import { goodPassword, newEmail, startServer, type TestServer } from '../backend/tests/serverHarness';
import { AppDriver, type AppSession } from './harness';
import { startKeyring, type PrivateBus } from './keyring';
import { startNotificationService, type NotificationService } from './notificationService';
import { chineseLocale, chord, signInFromMenu, waitForShell, waitForText, waitForToast } from './pageActions';

let server: TestServer;
let bus: PrivateBus;
let service: NotificationService;
const driver = new AppDriver();
let app: AppSession;
const email = newEmail();

beforeAll(async () => {
  // Digest rounds every second from midnight on, so the day's mail goes out whenever this runs.
  server = await startServer({ env: { TENVRA_SERVER_DIGEST_SECONDS: '1', TENVRA_SERVER_DIGEST_HOUR: '0' } });
  const client = server.client();
  const { data, error } = await client.auth.signUp({ email, password: goodPassword });
  if (error || !data.user) throw error ?? new Error('no user');
  const id = data.user.id;
  const lastContact = new Date(Date.now() - 7 * 86_400_000).toISOString();
  await client.from('contacts').insert(contactRow(`${id}-a`, id, { name: '林小雨', last_contact_at: lastContact }));
  await client.from('reminders').insert({ user_id: id, contact_id: `${id}-a`, frequency_days: 7, enabled: 1 });

  bus = await startKeyring();
  service = await startNotificationService(bus.address);
  await driver.start({
    ...chineseLocale(),
    ...bus.env,
    TENVRA_BACKEND_URL: server.url,
    TENVRA_BACKEND_KEY: server.anonKey,
  });
});

afterAll(async () => {
  await app?.deleteSession().catch(() => undefined);
  await driver.stop();
  service?.stop();
  bus?.stop();
  await server?.stop();
});

test('a 7-day reminder reaches the due list, the desktop and the mailbox once each', async () => {
  app = await driver.open();
  await waitForShell(app);
  // The notice settings are read at start: set them, then start again, so the day's notice is due
  // at once whatever the hour the suite runs.
  await app.execute(() => localStorage.setItem('tenvra_reminder_notice', '{"enabled":true,"time":"00:00"}'));
  await driver.close(app);
  app = await driver.open();
  await waitForShell(app);
  await signInFromMenu(app, email, goodPassword);

  const entry = app.$("//nav[contains(@class,'sidebar')]//button[contains(normalize-space(.),'同步设置')]");
  await entry.click();
  await app.$("//button[.//*[normalize-space(.)='云同步']]").click();
  await waitForToast(app, '已切换：云同步');

  // Opting in: the panel says what an encrypted account's mail leaves out.
  await waitForText(app, '邮件只写有几位该联系');
  await app.$("//section[@aria-label='每日提醒邮件']//input[@type='checkbox']").click();
  await waitForToast(app, '已开启每日提醒邮件');
  await app.$('.sp-close').click();

  await chord(app, 'Control', '3');
  await app.waitUntil(
    async () =>
      (await app.execute(() => document.querySelector('#due-list .due-row')?.textContent ?? '')).includes('林小雨'),
    { timeout: 20_000, timeoutMsg: 'the contact never reached the due list' },
  );

  await app.waitUntil(async () => server.outbox().length > 0 && service.notices.length > 0, {
    timeout: 20_000,
    timeoutMsg: 'no mail or no notice',
  });
  // A few more digest rounds and scheduler turns: still one of each.
  await new Promise((r) => setTimeout(r, 3000));
  expect(service.notices.map((n) => n.body)).toEqual(['该联系了：林小雨']);
  const mails = server.outbox().filter((m) => m.subject.includes('该联系了'));
  expect(mails).toHaveLength(1);
  expect(mails[0]).toMatchObject({ to: email, subject: 'Tenvra：今天有 1 位联系人该联系了' });
  expect(mails[0].text).toContain('· 林小雨（今天到期）');
});
