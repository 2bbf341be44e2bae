// axe-core on every screen of the real app: no critical and no serious findings.
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { axeFindings } from './axe';
import { AppDriver, type AppSession } from './harness';
import { chineseLocale, chord, clickButton, openWithContacts, screenshot } from './pageActions';

const driver = new AppDriver();
let app: AppSession;
const files = mkdtempSync(join(tmpdir(), 'tenvra-a11y-'));

const categories = [
  { name: '客户', color: '#34c759' },
  { name: '同事', color: '#4aa3df' },
];
const contacts = [
  ...Array.from({ length: 36 }, (_, i) => ({
    name: `${'张王李赵刘陈杨黄周吴'[i % 10]}${'伟芳娜敏静丽强磊军洋'[(i * 3) % 10]}`,
    strength: 95 - i * 2,
    company: i % 3 ? '远山资本' : '',
    role: i % 4 ? '经理' : '',
    category: i % 2 ? categories[i % 2]!.name : undefined,
    lastContactDaysAgo: i % 5 === 0 ? 120 : 3,
    interactionCount: i % 7,
  })),
  // Two cards of one person, for the merge view.
  { name: '欧阳修', strength: 60, company: '醉翁亭' },
  { name: '欧阳修', strength: 55, company: '醉翁亭' },
];

beforeAll(async () => {
  // A backend address (never called: nobody signs in here) so that the sign-in screen shows its form.
  await driver.start({ ...chineseLocale(), TENVRA_BACKEND_URL: 'http://127.0.0.1:9', TENVRA_BACKEND_KEY: 'a11y' });
  ({ app } = await openWithContacts(driver, contacts, categories));
  await app.setWindowRect(null, null, 1280, 820);
  await app.$('canvas.star-canvas').waitForDisplayed({ timeout: 10_000 });
  await app.setTimeout({ script: 60_000 });
});

afterAll(async () => {
  await app?.deleteSession().catch(() => undefined);
  await driver.stop();
});

async function expectClean(screen: string): Promise<void> {
  const findings = await axeFindings(app);
  expect({ screen, findings }).toEqual({ screen, findings: [] });
}

async function shown(selector: string): Promise<void> {
  await app.$(selector).waitForDisplayed({ timeout: 10_000 });
  await app.pause(400); // entrance animations
}

describe('axe-core finds nothing critical or serious', () => {
  test('the check has teeth: a nameless button is found', async () => {
    await app.execute(() => {
      const b = document.createElement('button');
      b.id = 'a11y-probe';
      document.querySelector('.star-map')!.appendChild(b);
    });
    const findings = await axeFindings(app);
    await app.execute(() => document.getElementById('a11y-probe')?.remove());
    expect(findings.map((f) => f.rule)).toContain('button-name');
  });

  test('on the star map and the palette', async () => {
    await expectClean('map');
    await chord(app, 'Control', 'k');
    await shown('.palette-input');
    await app.$('.palette-input').addValue('张');
    await app.pause(200);
    await expectClean('palette');
    await chord(app, 'Escape');
  });

  test('on the table, the detail panel, the new-contact form and the category manager', async () => {
    await chord(app, 'Control', '2');
    await shown('.ct-row');
    await expectClean('table');
    await app.$('.ct-row .ct-name-text').click();
    await shown('.dp-layer-open .dp-card');
    await expectClean('detail');
    await chord(app, 'Escape');
    await chord(app, 'Control', 'n');
    await shown('input[placeholder="必填"]');
    await expectClean('new contact');
    await chord(app, 'Escape');
    await clickButton(app, '管理分类', "//nav[contains(@class,'sidebar')]");
    await shown("//div[@role='dialog'][@aria-label='管理分类']");
    await expectClean('category manager');
    await chord(app, 'Escape');
  });

  test('on the insights view', async () => {
    await chord(app, 'Control', '3');
    await shown('.insights-view');
    await expectClean('insights');
  });

  test('on the sync settings panel and the sign-in screen', async () => {
    await app.$("//button[contains(@class,'sidebar-item')][contains(., '同步设置')]").click();
    await shown("//div[@role='dialog'][@aria-label='同步设置']");
    await expectClean('sync settings');
    await app.$('.sp-close').click();
    await app.$('.user-button').click();
    await app.$("//button[@role='menuitem']").click();
    await shown('.signin-card input[type="email"], .signin-card input');
    await expectClean('sign-in');
    await screenshot(app, 'a11y-signin-form');
    await chord(app, 'Escape');
    await app.$('.signin-card').waitForDisplayed({ reverse: true, timeout: 5_000 });
  });

  test('on the import preview and the merge view', async () => {
    await chord(app, 'Control', '2');
    await shown('.ct-row');
    const file = join(files, 'cards.vcf');
    writeFileSync(file, ['BEGIN:VCARD', 'VERSION:3.0', 'FN:韩梅梅', 'TEL:13900000000', 'END:VCARD', ''].join('\r\n'));
    await app.execute(() => document.querySelector('[data-testid="import-file"]')?.removeAttribute('hidden'));
    await app.$('[data-testid="import-file"]').addValue(file);
    await shown("//button[normalize-space(.)='确认导入']");
    await expectClean('import preview');
    await screenshot(app, 'a11y-import-preview');
    await chord(app, 'Escape');
    await app.$("//button[normalize-space(.)='确认导入']").waitForDisplayed({ reverse: true, timeout: 5_000 });

    await app.$("//button[contains(@class,'ct-tool')][starts-with(normalize-space(.),'可能重复')]").click();
    await clickButton(app, '合并…');
    await shown("//div[contains(@class,'tr-actions')]");
    await expectClean('merge view');
    await screenshot(app, 'a11y-merge-view');
    await chord(app, 'Escape');
  });
});
