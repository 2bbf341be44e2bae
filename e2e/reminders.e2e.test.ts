// A 7-day reminder in the real app: on the seventh day the contact is in the due list and counted
// beside the navigation, one desktop notice reaches the desktop's notification service (a stand-in
// on a private session bus), a click on it opens the due list, and a restart that day sends none.
import Database from 'better-sqlite3';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { readAppDb, seedContacts } from './appDb';
import { AppDriver, type AppSession } from './harness';
import { startNotificationService, type NotificationService } from './notificationService';
import {
  chineseLocale,
  chord,
  clickButton,
  deviceId,
  pageText,
  screenshot,
  waitForShell,
  waitForText,
} from './pageActions';

const driver = new AppDriver();
let service: NotificationService;
let app: AppSession;
let ids: string[];

const people = [
  { name: '林小雨', strength: 80, company: '星河科技', lastContactDaysAgo: 7 }, // due today
  { name: '王磊', strength: 70, lastContactDaysAgo: 3 }, // reminder on, not due yet
  { name: '陈晨', strength: 60, lastContactDaysAgo: 40 }, // reminder off
  { name: '赵敏', strength: 50, lastContactDaysAgo: 20 }, // no reminder
];

function seedReminders(owner: string, settings: [string, number, number][]) {
  const db = new Database(join(driver.configDir, 'tenvra.db'), { fileMustExist: true });
  try {
    const add = db.prepare(
      'INSERT INTO reminders (contact_id, user_id, frequency_days, enabled, updated_at, synced) VALUES (?, ?, ?, ?, ?, 0)',
    );
    for (const [id, days, enabled] of settings) add.run(id, owner, days, enabled, new Date().toISOString());
  } finally {
    db.close();
  }
}

const waitForNotices = (count: number) =>
  app.waitUntil(async () => service.notices.length >= count, { timeout: 15_000, timeoutMsg: 'no notice arrived' });

const dueRows = () =>
  app.execute(() =>
    Array.from(document.querySelectorAll('#due-list .due-row')).map(
      (row) => `${row.querySelector('.maint-name')?.textContent} ${row.querySelector('.maint-days')?.textContent}`,
    ),
  );

const navDue = () => app.execute(() => document.querySelector('.nav-due')?.getAttribute('title') ?? null);

beforeAll(async () => {
  service = await startNotificationService();
  await driver.start({ ...chineseLocale(), ...service.env });
  app = await driver.open();
  await waitForShell(app);
  const owner = await deviceId(app);
  // The day's notice is due at once whatever the hour the suite runs (the hour itself is the
  // scheduler's unit tests' business).
  await app.execute(() => localStorage.setItem('tenvra_reminder_notice', '{"enabled":true,"time":"00:00"}'));
  await driver.close(app);
  ids = seedContacts(driver, owner, people);
  seedReminders(owner, [
    [ids[0], 7, 1],
    [ids[1], 7, 1],
    [ids[2], 7, 0],
  ]);
  app = await driver.open();
  await waitForShell(app);
});

afterAll(async () => {
  await app?.deleteSession().catch(() => undefined);
  await driver.stop();
  service?.stop();
});

describe('a 7-day reminder on the seventh day', () => {
  it('sends one desktop notice naming the contact through the notification service', async () => {
    await waitForNotices(1);
    expect(service.notices).toEqual([
      expect.objectContaining({ app: 'Tenvra', title: 'Tenvra 提醒', body: '该联系了：林小雨' }),
    ]);
    expect(service.notices[0].actions).toContain('default');
    expect(await navDue()).toBe('1 位联系人该联系了');
  });

  it('opens the due list when the notice is clicked', async () => {
    expect(await pageText(app, '.shell-caption')).toBe('');
    service.click(service.notices[0].id);
    await app.waitUntil(async () => (await dueRows()).length > 0, { timeout: 10_000 });
    expect(await dueRows()).toEqual(['林小雨 今天到期']);
    expect(await pageText(app, '.shell-caption')).toBe('数据洞察');
    // Kept under e2e/out for a person to look at.
    await screenshot(app, 'due-list');
  });

  it('sends no second notice after a restart the same day', async () => {
    await driver.close(app);
    app = await driver.open();
    await waitForShell(app);
    await app.waitUntil(async () => (await navDue()) !== null, { timeout: 10_000 });
    // The scheduler checks at start and after the load; give it a few of its own turns.
    await new Promise((r) => setTimeout(r, 3000));
    expect(service.notices).toHaveLength(1);
  });

  it('logs the contact with one click and leaves the due list empty', async () => {
    await chord(app, 'Control', '3');
    await app.waitUntil(async () => (await dueRows()).length === 1, { timeout: 10_000 });
    await clickButton(app, '✓ 记一次联系', '//*[@id="due-list"]');
    await waitForText(app, '没有到期的提醒');
    expect(await navDue()).toBeNull();
    const stored = readAppDb(driver, (db) =>
      db.prepare('SELECT interaction_count, last_contact_at FROM contacts WHERE id = ?').get(ids[0]),
    ) as { interaction_count: number; last_contact_at: string };
    expect(stored.interaction_count).toBe(1);
    expect(Date.now() - Date.parse(stored.last_contact_at)).toBeLessThan(60_000);
  });
});
