import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium } from '../test/kit/chromium.mjs';
import { mkdir } from 'node:fs/promises';
import { resolve } from 'node:path';
import { buildAndServe, type ServedPage } from './harness/serveBuilt';
import type { HarnessApi } from './harness/main';

// The harness page exposes its live map here.
type HarnessWindow = Window & { __starmap: HarnessApi };

const shots = resolve(__dirname, '../bench/out');
let served: ServedPage;
let browser: Browser;

beforeAll(async () => {
  served = await buildAndServe(resolve(__dirname, 'harness'));
  browser = await launchChromium();
  await mkdir(shots, { recursive: true });
});

afterAll(async () => {
  await browser?.close();
  await served?.close();
});

async function open(query = '', deviceScaleFactor = 1): Promise<Page> {
  const page = await browser.newPage({ viewport: { width: 1100, height: 760 }, deviceScaleFactor });
  await page.goto(`${served.url}?${query}`);
  await page.waitForFunction(() => {
    const api = (window as unknown as HarnessWindow).__starmap;
    return (api?.state?.nodes.length ?? 0) > 0 && Boolean(api.state?.measured);
  });
  return page;
}

/** Stops the turning so that node positions hold still while the pointer aims at them. */
async function holdStill(page: Page) {
  await page.getByRole('button', { name: '⟳ 旋转' }).click();
  await page.getByRole('button', { name: '◉ 呼吸' }).click();
  await page.getByRole('button', { name: '⏸\uFE0E 静止' }).waitFor();
}

async function nodeAt(page: Page, id: string) {
  return page.evaluate((nodeId) => (window as unknown as HarnessWindow).__starmap.nodeScreen(nodeId), id) as Promise<{
    x: number;
    y: number;
  }>;
}

describe('star map in Chromium', () => {
  it('draws the map at the fitted zoom and zoomed in past the score threshold', async () => {
    const page = await open('contacts=40&categories=4', 2);
    await page.getByRole('button', { name: '1° 直接人脉' }).click();
    await page.getByRole('menuitemradio', { name: '3° 间接关系' }).click();
    await page.waitForTimeout(600);
    await page.screenshot({ path: resolve(shots, 'starmap-default.png') });
    const fitted = await page.evaluate(() => (window as unknown as HarnessWindow).__starmap.state!.camera.s);
    expect(fitted).toBeGreaterThan(0.05);
    expect(fitted).toBeLessThanOrEqual(1.6);

    const canvas = page.getByTestId('star-canvas');
    const box = (await canvas.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2 - 60);
    const scale = () => page.evaluate(() => (window as unknown as HarnessWindow).__starmap.state!.camera.s as number);
    for (let i = 0; i < 40 && (await scale()) < 2.6; i++) await page.mouse.wheel(0, -120);
    await page.waitForTimeout(400);
    const zoomed = await scale();
    expect(zoomed).toBeGreaterThan(2.2);
    await page.screenshot({ path: resolve(shots, 'starmap-zoomed.png') });
    await page.close();
  });

  it('opens a contact on click but not after a drag', async () => {
    const page = await open();
    await holdStill(page);
    const target = await nodeAt(page, 'c-0000');
    await page.mouse.move(target.x, target.y);
    await page.mouse.down();
    await page.mouse.up();
    await expect
      .poll(() => page.evaluate(() => (window as unknown as HarnessWindow).__starmap.selected))
      .toEqual(['c-0000']);

    const other = await nodeAt(page, 'c-0001');
    await page.mouse.move(other.x, other.y);
    await page.mouse.down();
    await page.mouse.move(other.x + 30, other.y + 10, { steps: 4 });
    await page.mouse.up();
    const moved = await nodeAt(page, 'c-0001');
    expect(Math.hypot(moved.x - other.x - 30, moved.y - other.y - 10)).toBeLessThan(3);
    expect(await page.evaluate(() => (window as unknown as HarnessWindow).__starmap.selected)).toEqual(['c-0000']);
    await page.close();
  });

  it('locates a contact from the search box', async () => {
    const page = await open();
    await page.getByPlaceholder('搜索并定位到某人…').fill('星河');
    const rows = page.getByRole('option');
    expect(await rows.count()).toBeGreaterThan(0);
    expect(await rows.count()).toBeLessThanOrEqual(6);
    const first = rows.first();
    const name = (await first.locator('.star-search-name').textContent())!;
    await first.click();
    await expect.poll(() => page.getByTestId('selected').textContent()).toBe(name);
    expect(await page.getByPlaceholder('搜索并定位到某人…').inputValue()).toBe('');
    const state = await page.evaluate(() => {
      const s = (window as unknown as HarnessWindow).__starmap.state!;
      return { ripple: s.ripple?.id ?? null, scale: s.camera.s };
    });
    expect(state.ripple).not.toBeNull();
    await expect
      .poll(() => page.evaluate(() => (window as unknown as HarnessWindow).__starmap.state!.flyTo), { timeout: 60_000 })
      .toBeNull();
    const located = await nodeAt(page, state.ripple!);
    // Rotation drifts it a little after arrival; it should still be near the middle.
    expect(Math.abs(located.x - 550)).toBeLessThan(60);
    expect(Math.abs(located.y - 380)).toBeLessThan(60);
    // The flight ends within 1.5 px of its target, with the scale close to 1.5.
    expect(await page.evaluate(() => (window as unknown as HarnessWindow).__starmap.state!.camera.s)).toBeGreaterThan(
      1.45,
    );
    await page.close();
  });

  it('pages through 230 contacts in batches of 100', async () => {
    const page = await open('contacts=230&categories=0');
    const range = page.locator('.star-range');
    expect(await range.textContent()).toBe('1–100');
    const next = page.getByRole('button', { name: '下一页' });
    await next.click();
    expect(await range.textContent()).toBe('101–200');
    await next.click();
    expect(await range.textContent()).toBe('201–230');
    expect(await page.evaluate(() => (window as unknown as HarnessWindow).__starmap.state!.nodes.length)).toBe(30);
    await next.click();
    expect(await range.textContent()).toBe('1–100');
    await page.getByRole('button', { name: '上一页' }).click();
    expect(await range.textContent()).toBe('201–230');
    expect(await page.getByText('共').textContent()).toBe('共 230 位');
    await page.close();
  });
});
