// Text on the star map in the real app, on a machine without a system CJK font: names drawn
// on the canvas with the bundled face, and the toolbar out from under the contact panel.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { AppDriver, type AppSession } from './harness';
import { boxedCharacters, glyphLook } from './frameText';
import { chineseLocale, chord, clickButton, openWithContacts, screenshot } from './pageActions';

const driver = new AppDriver();
let app: AppSession;

// Characters that no text of the interface's own uses, so only the canvas asks for them.
const given = ['鹤', '骁', '璇', '瑾', '翊', '琰', '祺', '楠', '榕', '燊', '霁', '珩'];
const names = Array.from(
  { length: 130 },
  (_, i) => `${['柏', '蔺', '阙', '邬', '郗'][i % 5]}${given[i % 12]}${given[(i * 7 + 3) % 12]}`,
);
const contacts = names.map((name, i) => ({ name, strength: 95 - (i % 90) }));

beforeAll(async () => {
  await driver.start(chineseLocale());
  ({ app } = await openWithContacts(driver, contacts));
  await app.setWindowRect(null, null, 1280, 820);
  await app.$('canvas.star-canvas').waitForDisplayed({ timeout: 10_000 });
});

afterAll(async () => {
  await app?.deleteSession().catch(() => undefined);
  await driver.stop();
});

describe('names on the canvas', () => {
  test('draw with the bundled Chinese face, whose glyphs the map itself asked for', async () => {
    // The fonts that the map's texts are actually filled in, as the canvas reports them.
    const fonts = await app.executeAsync((done: (fonts: string[]) => void) => {
      const seen = new Set<string>();
      const proto = CanvasRenderingContext2D.prototype;
      const fill = proto.fillText;
      proto.fillText = function (this: CanvasRenderingContext2D, ...args: Parameters<typeof fill>) {
        seen.add(this.font);
        return fill.apply(this, args);
      };
      // Ambient frames are paced on their whole cost; on a busy machine one comes every two seconds.
      setTimeout(() => {
        proto.fillText = fill;
        done([...seen]);
      }, 2500);
    });
    expect(fonts.length).toBeGreaterThan(0);
    const family = fonts[0].replace(/^.*?[\d.]+px\s+/, '');
    for (const font of fonts) expect(font.replace(/^.*?[\d.]+px\s+/, '')).toBe(family);
    expect(family).toContain('Noto Sans SC');
    const sample = given.join('');
    // Only the map draws these characters: loaded means the map asked for them.
    await app.waitUntil(
      async () => app.execute((f: string, t: string) => document.fonts.check(f, t), `11px ${family}`, sample),
      {
        timeout: 10_000,
        timeoutMsg: 'the glyphs of the names on the map were never loaded',
      },
    );
    expect(await boxedCharacters(app, `bold 11px ${family}`, sample)).toEqual([]);
    await app.pause(500);
    await screenshot(app, 'starmap-labels');
  });
});

describe('the toolbar with a contact open', () => {
  test('stays clear of the panel, with paging in reach', async () => {
    await chord(app, 'Control', 'k');
    await app.$('.palette-input').waitForDisplayed({ timeout: 5_000 });
    await app.$('.palette-input').addValue(names[0]);
    await app.pause(300);
    await chord(app, 'Enter');
    await app.$('.dp-layer-open .dp-card').waitForDisplayed({ timeout: 5_000 });
    await app.pause(600); // the panel slides in
    const layout = await app.execute(() => {
      const bar = document.querySelector('.star-toolbar')!.getBoundingClientRect();
      const card = document.querySelector('.dp-layer-open .dp-card')!.getBoundingClientRect();
      const next = [...document.querySelectorAll('.star-toolbar button')].find((b) => b.textContent === '›')!;
      const box = next.getBoundingClientRect();
      const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      return { barRight: bar.right, cardLeft: card.left, nextReachable: hit === next };
    });
    expect(layout.barRight).toBeLessThanOrEqual(layout.cardLeft);
    expect(layout.nextReachable).toBe(true);
    await clickButton(app, '›', "//div[contains(@class,'star-toolbar')]");
    await app.waitUntil(async () => (await app.$('.star-toolbar').getText()).includes('101–130'), { timeout: 5_000 });
    await screenshot(app, 'starmap-toolbar-with-panel');
  });

  test('the still mode reads ⏸ as a plain glyph', async () => {
    const within = "//div[contains(@class,'star-toolbar')]";
    await clickButton(app, '⟳ 旋转', within);
    await clickButton(app, '◉ 呼吸', within);
    const button = app.$(`${within}//button[contains(., '静止')]`);
    expect(await button.getProperty('textContent')).toBe('⏸\uFE0E 静止');
    // Drawn in the button's own font: a plain glyph like those beside it, neither a box nor colour.
    const font = await app.execute(() => {
      const style = getComputedStyle(
        [...document.querySelectorAll('.star-toolbar button')].find((b) => b.textContent?.includes('静止'))!,
      );
      return `${style.fontSize} ${style.fontFamily}`;
    });
    expect(await glyphLook(app, font, '⏸\uFE0E')).toEqual({ boxed: false, coloured: false });
    await screenshot(app, 'starmap-still-mode');
  });
});
