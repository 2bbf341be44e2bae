// The insights view on a small seeded network: headline figures, distributions, the
// maintenance list and its quick log, and the AI entries that need a sign-in.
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
  waitForText,
  waitForToast,
  watchedRequests,
  watchRequests,
} from './pageActions';

const driver = new AppDriver();
let app: AppSession;
let ids: string[];

// Loaded strongest first, so the industries first occur as 金融, 未知, 教育.
const network = [
  { name: '陈一', strength: 90, industry: '金融', company: '银河证券', lastContactDaysAgo: 97 },
  { name: '周二', strength: 72, industry: '金融', role: '合伙人', lastContactDaysAgo: 65 },
  { name: '王五', strength: 60 },
  { name: '吴三', strength: 50, industry: '教育', lastContactDaysAgo: 10 },
  { name: '郑四', strength: 40, lastContactDaysAgo: 120 },
];

async function figures(): Promise<Record<string, string>> {
  return app.execute(() =>
    Object.fromEntries(
      Array.from(document.querySelectorAll('.stat-card')).map((card) => [
        card.querySelector('.stat-card-label')?.textContent?.trim() ?? '',
        card.querySelector('.stat-card-value')?.textContent ?? '',
      ]),
    ),
  );
}

async function maintenanceRows(): Promise<string[]> {
  return app.execute(() =>
    Array.from(document.querySelectorAll('.maint-row')).map(
      (row) => `${row.querySelector('.maint-name')?.textContent} ${row.querySelector('.maint-days')?.textContent}`,
    ),
  );
}

beforeAll(async () => {
  await driver.start(chineseLocale());
  ({ app, ids } = await openWithContacts(driver, network));
  await chord(app, 'Control', '3');
  await waitForText(app, '你的关系网络全貌与需要维护的信号');
});

afterAll(async () => {
  await app?.deleteSession().catch(() => undefined);
  await driver.stop();
});

describe('the overview', () => {
  test('shows the headline figures, the strength tiers and the industries', async () => {
    expect(await figures()).toEqual({ 总联系人: '5', 强关系: '2', 平均强度: '62', 久未联系: '2' });
    expect(await pageText(app, '.dist-legend')).toMatch(/核心\s*1[\s\S]*中坚\s*3[\s\S]*较弱\s*1/);
    const industries = await app.execute(() =>
      Array.from(document.querySelectorAll('.industry-row')).map(
        (row) =>
          `${row.querySelector('.industry-name')?.textContent} ${row.querySelector('.industry-count')?.textContent}`,
      ),
    );
    expect(industries).toEqual(['金融 2', '未知 2', '教育 1']);
    // Strong and quiet for 60 days or more, longest first; the weak one and the one never contacted stay out.
    expect(await maintenanceRows()).toEqual(['陈一 97 天', '周二 65 天']);
    await screenshot(app, 'insights');
  });
});

describe('the maintenance list', () => {
  test('"✓ 记联系" logs the contact and takes its row off the list', async () => {
    const row = app.$("//li[contains(@class,'maint-row')][.//span[normalize-space(.)='陈一']]");
    await row.moveTo();
    await row.$('button=✓ 记联系').click();
    await waitForToast(app, '已记录一次联系');
    expect(await maintenanceRows()).toEqual(['周二 65 天']);
    expect((await figures())['久未联系']).toBe('1');
    // Logging does not open the contact.
    expect(await app.$('.dp-card').isExisting()).toBe(false);
    const stored = readAppDb(driver, (db) =>
      db.prepare('SELECT interaction_count, last_contact_at FROM contacts WHERE id = ?').get(ids[0]),
    ) as { interaction_count: number; last_contact_at: string };
    expect(stored.interaction_count).toBe(1);
    expect(Date.now() - Date.parse(stored.last_contact_at)).toBeLessThan(3_600_000);
  });
});

describe('AI without a sign-in', () => {
  test('the weekly picks and the assistant ask for a sign-in, with no request sent', async () => {
    await watchRequests(app);
    await clickButton(app, 'AI 挑选');
    await waitForText(app, '登录后即可使用');
    expect(await pageText(app, '.weekly-card')).toContain('重新生成');

    const row = app.$("//li[contains(@class,'maint-row')][.//span[normalize-space(.)='周二']]");
    await row.moveTo();
    await row.$('button=✦ AI 起草').click();
    await waitForText(app, '登录后即可使用 AI 助手');
    const dialog = await pageText(app, '[role="dialog"]');
    expect(dialog).toContain('给 周二 的问候');
    expect(dialog).not.toContain('✓ 记为已联系');
    await screenshot(app, 'insights-assistant');
    await chord(app, 'Escape');
    await app.waitUntil(async () => !(await pageText(app)).includes('AI 重连助手'), { timeout: 5_000 });

    expect(await watchedRequests(app)).toEqual([]);
  });
});
