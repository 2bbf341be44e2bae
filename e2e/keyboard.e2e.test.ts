// The daily loop with the keyboard only, in the real app: find a contact through the map's list,
// the table and the palette, open it, edit a field, log an interaction, set a reminder, give it a
// category, and close everything with Escape; focus visible, and back where it was, at every step.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { AppDriver, type AppSession } from './harness';
import { chineseLocale, chord, openWithContacts, screenshot, waitForToast } from './pageActions';

const driver = new AppDriver();
let app: AppSession;

const contacts = [
  { name: '张伟', strength: 90, company: 'Acme' },
  { name: '李娜', strength: 80, company: '星河' },
  { name: '王芳', strength: 70 },
  { name: '赵磊', strength: 60 },
  { name: '陈静', strength: 50 },
];

beforeAll(async () => {
  await driver.start(chineseLocale());
  ({ app } = await openWithContacts(driver, contacts, [{ name: '客户', color: '#34c759' }]));
  await app.setWindowRect(null, null, 1280, 820);
  await app.$('canvas.star-canvas').waitForDisplayed({ timeout: 10_000 });
});

afterAll(async () => {
  await app?.deleteSession().catch(() => undefined);
  await driver.stop();
});

interface Focus {
  matches: boolean;
  visible: boolean;
  what: string;
}

/** Where focus is: whether it is on `selector`, and whether the page shows it. */
async function focusOn(selector: string): Promise<Focus> {
  return app.execute((s: string) => {
    const el = document.activeElement as HTMLElement | null;
    if (!el || el === document.body) return { matches: false, visible: false, what: 'body' };
    const style = getComputedStyle(el);
    const ring = el.matches(':focus-visible') && style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0;
    // The search field shows its ring on the pill around it.
    const pill = el.closest('.star-search-pill');
    const visible = ring || (!!pill && getComputedStyle(pill).outlineStyle !== 'none');
    return {
      matches: el.matches(s),
      visible,
      what: `${el.tagName} ${el.className} ${el.matches(':focus-visible')} ${style.outlineStyle} ${style.outlineWidth} ${el.textContent?.slice(0, 20)}`,
    };
  }, selector);
}

async function expectFocus(selector: string): Promise<void> {
  await app.waitUntil(async () => (await focusOn(selector)).matches, {
    timeout: 5_000,
    timeoutMsg: `focus is not on ${selector}: ${JSON.stringify(await focusOn(selector))}`,
  });
  const focus = await focusOn(selector);
  expect({ selector, ...focus }).toMatchObject({ selector, matches: true, visible: true });
}

/** Presses Tab (or Shift+Tab) until focus is on `selector`; fails after `limit` presses. */
async function tabTo(selector: string, backwards = false, limit = 60): Promise<number> {
  for (let presses = 1; presses <= limit; presses++) {
    await app.keys(backwards ? ['Shift', 'Tab'] : ['Tab']);
    if ((await focusOn(selector)).matches) return presses;
  }
  throw new Error(`Tab never reached ${selector}`);
}

const panel = '.dp-layer-open .dp-card';

async function panelShows(name: string): Promise<void> {
  await app.$(panel).waitForDisplayed({ timeout: 5_000 });
  await app.waitUntil(async () => (await app.$(`${panel} .dp-name`).getValue()) === name, { timeout: 5_000 });
}

async function panelClosed(): Promise<void> {
  await app.$(panel).waitForDisplayed({ reverse: true, timeout: 5_000 });
}

describe('the daily loop by keyboard', () => {
  test('through the map list: open, edit, log, remind, categorise, close', async () => {
    await tabTo('.star-keys');
    await expectFocus('.star-keys');
    await app.keys(['ArrowRight']);
    await app.keys(['ArrowRight']);
    const name = String(await app.$('.star-keys-option.is-active').getProperty('textContent'));
    expect(contacts.map((c) => c.name)).toContain(name);
    await screenshot(app, 'keyboard-map-list');

    await app.keys(['Enter']);
    await panelShows(name);
    await expectFocus('.dp-card');
    await screenshot(app, 'keyboard-detail-panel');
    await app.keys(['Escape']);
    await panelClosed();
    await expectFocus('.star-keys');

    await app.keys(['Enter']);
    await panelShows(name);
    // Edit a field: the city.
    await tabTo('.dp-card .dp-field input');
    for (let i = 0; i < 20; i++) {
      const label = await app.execute(
        () => (document.activeElement?.closest('label')?.querySelector('.dp-label')?.textContent ?? '') as string,
      );
      if (label === '城市') break;
      await app.keys(['Tab']);
    }
    await expectFocus('.dp-field input');
    await app.keys('Hangzhou'.split(''));
    await app.keys(['Tab']);
    await waitForToast(app, '已保存');

    await tabTo('.dp-log');
    await expectFocus('.dp-log');
    await app.keys(['Enter']);
    await waitForToast(app, '已记录一次联系');

    await tabTo('.dp-switch', true);
    await expectFocus('.dp-switch');
    await app.keys([' ']);
    await waitForToast(app, '已设为每 30 天提醒');

    await tabTo(`${panel} .cat-chip`, true);
    await expectFocus('.cat-chip');
    await app.keys(['Enter']);
    await expectFocus('.cat-menu [role="menuitem"]');
    await screenshot(app, 'keyboard-category-menu');
    await app.keys(['Enter']);
    await waitForToast(app, '已归类');
    await expectFocus('.cat-chip');
    expect(String(await app.$(`${panel} .cat-chip`).getProperty('textContent'))).toContain('客户');

    await app.keys(['Escape']);
    await panelClosed();
    await expectFocus('.star-keys');
  });

  test('through the table and the palette, back to the row each time', async () => {
    await chord(app, 'Control', '2');
    await app.$('.ct-row').waitForDisplayed({ timeout: 5_000 });
    await tabTo('.ct-row');
    await expectFocus('.ct-row[data-index="0"]');
    await app.keys(['ArrowDown']);
    await expectFocus('.ct-row[data-index="1"]');
    await screenshot(app, 'keyboard-table-row');
    await app.keys(['Enter']);
    await panelShows('李娜');
    await expectFocus('.dp-card');
    await app.keys(['Escape']);
    await panelClosed();
    await expectFocus('.ct-row[data-index="1"]');

    await chord(app, 'Control', 'k');
    await expectFocus('.palette-input');
    await app.keys('acme'.split(''));
    await screenshot(app, 'keyboard-palette');
    await app.keys(['Enter']);
    await panelShows('张伟');
    await expectFocus('.dp-card');
    await app.keys(['Escape']);
    await panelClosed();
    // The palette gave focus back to the row, and the panel gave it back to the same row.
    await expectFocus('.ct-row[data-index="1"]');
    expect(await app.$$('[role="dialog"]').length).toBe(0);
  });

  test('the account menu opens the sign-in window, which keeps Tab inside and closes on Escape', async () => {
    await tabTo('.user-button', true);
    await expectFocus('.user-button');
    await app.keys(['ArrowUp']);
    await expectFocus('.user-menu [role="menuitem"]');
    await screenshot(app, 'keyboard-account-menu');
    await app.keys(['Enter']);
    await app.$('.signin-card').waitForDisplayed({ timeout: 5_000 });
    const insideCard = () => app.execute(() => !!document.activeElement?.closest('.signin-card'));
    await app.waitUntil(insideCard, { timeout: 5_000, timeoutMsg: 'focus did not move into the sign-in window' });
    await screenshot(app, 'keyboard-signin');
    // Nothing behind the window is reached, however often Tab is pressed.
    for (let i = 0; i < 12; i++) {
      await app.keys(['Tab']);
      expect(await insideCard()).toBe(true);
    }
    await app.keys(['Escape']);
    await app.$('.signin-card').waitForDisplayed({ reverse: true, timeout: 5_000 });
    await expectFocus('.user-button');
  });
});
