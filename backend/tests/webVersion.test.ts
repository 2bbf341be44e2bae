// The web version as a user meets it: the interface served by tenvra-server, in Debian's Chromium.
// Sign up, add a contact, see a change made elsewhere arrive by realtime, sign out, sign in.
import { existsSync, mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { launchChromium } from '../../test/kit/chromium.mjs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { goodPassword, newEmail, startServer, type TestServer } from './serverHarness';

const dist = resolve(__dirname, '../../dist/index.html');
const shots = resolve(__dirname, 'out');

let server: TestServer;
let browser: Browser;
beforeAll(async () => {
  if (!existsSync(dist)) throw new Error('the interface is not built: run `npm run build` first');
  server = await startServer();
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
  await server?.stop();
});

async function openPage(locale: string): Promise<Page> {
  const context = await browser.newContext({ locale, viewport: { width: 1280, height: 820 } });
  const page = await context.newPage();
  await page.goto(server.url);
  return page;
}

async function shot(page: Page, name: string) {
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: join(shots, `${name}.png`) });
}

describe('web version', () => {
  it('shows the sign-in screen alone, in the page language', async () => {
    for (const [locale, heading, name] of [
      ['zh-CN', '登录', 'signin-zh'],
      ['en-US', 'Sign in', 'signin-en'],
    ] as const) {
      const page = await openPage(locale);
      await expect.poll(() => page.locator('.signin-heading').textContent()).toBe(heading);
      expect(await page.locator('.sidebar').count()).toBe(0);
      await shot(page, name);
      await page.context().close();
    }
  });

  it('signs up, adds a contact, receives a change made elsewhere, signs out and back in', async () => {
    const page = await openPage('zh-CN');
    const email = newEmail();
    await page.getByRole('button', { name: '没有账号？注册' }).click();
    await page.getByPlaceholder('邮箱').fill(email);
    await page.getByPlaceholder('密码').fill(goodPassword);
    await page.locator('.signin-agree input[type=checkbox]').check();
    await page.getByRole('button', { name: '创建账号' }).click();
    await page.locator('.sidebar').waitFor();
    await expect.poll(() => page.locator('body').innerText()).toContain(email);

    await page.locator('.sidebar').getByRole('button', { name: '新建联系人' }).click();
    await page.getByPlaceholder('必填').fill('网页版联系人');
    await page.getByRole('button', { name: '创建', exact: true }).click();
    await expect.poll(() => server.sql(`select name from contacts where name = '网页版联系人'`)).toBe('网页版联系人');

    // Another client of the same account adds a contact; the open page shows it without a reload.
    await page.locator('.sidebar').getByRole('button', { name: '人脉' }).click();
    const other = server.client();
    const { data } = await other.auth.signInWithPassword({ email, password: goodPassword });
    await other
      .from('contacts')
      .insert({ id: crypto.randomUUID(), user_id: data.user!.id, name: '远方来客', strength: 60 });
    await expect.poll(() => page.locator('body').innerText(), { timeout: 15_000 }).toContain('远方来客');
    await shot(page, 'web-contacts-zh');

    await page.locator('.user-button').click();
    await page.getByRole('menuitem', { name: '退出登录' }).click();
    await page.locator('.signin-heading').waitFor();

    await page.getByPlaceholder('邮箱').fill(email);
    await page.getByPlaceholder('密码').fill(goodPassword);
    await page.getByPlaceholder('密码').press('Enter');
    await page.locator('.sidebar').waitFor();
    await page.locator('.sidebar').getByRole('button', { name: '人脉' }).click();
    await expect.poll(() => page.locator('body').innerText()).toContain('网页版联系人');
    await page.context().close();
  });
});
