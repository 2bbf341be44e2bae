// Small steps on the app's page shared by the interface suites: finding things by their text,
// typing into fields, reading toasts and screenshots.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { seedContacts, type SeedCategory, type SeedContact } from './appDb';
import type { AppDriver, AppSession } from './harness';

const outDir = resolve(__dirname, 'out');

/**
 * Environment for AppDriver.start that makes the app start in Simplified Chinese. The web view
 * takes its language from the C locale, which falls back to English when the locale is not
 * installed; a private compiled copy (LOCPATH) spares the machine a change.
 */
export function chineseLocale(): Record<string, string> {
  const localeDir = join(tmpdir(), 'tenvra-e2e-locales');
  if (!existsSync(join(localeDir, 'zh_CN.UTF-8', 'LC_CTYPE'))) {
    mkdirSync(localeDir, { recursive: true });
    const built = spawnSync('localedef', ['-i', 'zh_CN', '-f', 'UTF-8', join(localeDir, 'zh_CN.UTF-8')], {
      encoding: 'utf8',
    });
    if (built.status !== 0) {
      throw new Error(
        `localedef zh_CN.UTF-8 failed (the Debian package locales holds its sources): ${built.stderr || built.error}`,
      );
    }
  }
  return { LOCPATH: localeDir, LANG: 'zh_CN.UTF-8', LANGUAGE: 'zh_CN' };
}

/** XPath literal for any text, quotes included. */
function xpathLiteral(text: string): string {
  if (!text.includes("'")) return `'${text}'`;
  if (!text.includes('"')) return `"${text}"`;
  return `concat('${text.split("'").join(`', "'", '`)}')`;
}

/** The first element of `tag` whose whole text, trimmed, is `text`. */
export function byText(app: AppSession, text: string, tag = '*') {
  return app.$(`//${tag}[normalize-space(.)=${xpathLiteral(text)}]`);
}

/** Clicks the first displayed button whose text is `text`. */
export async function clickButton(app: AppSession, text: string, within = ''): Promise<void> {
  const button = app.$(`${within}//button[normalize-space(.)=${xpathLiteral(text)}]`);
  await button.waitForClickable({ timeout: 10_000 });
  await button.click();
}

/** Waits until some element's own text contains `text`. */
export async function waitForText(app: AppSession, text: string, timeout = 10_000): Promise<void> {
  await app.$(`//*[text()[contains(., ${xpathLiteral(text)})]]`).waitForDisplayed({ timeout });
}

/** The page's visible text, for broad containment checks. */
export async function pageText(app: AppSession, selector = 'body'): Promise<string> {
  return app.execute((s: string) => (document.querySelector(s) as HTMLElement | null)?.innerText ?? '', selector);
}

/** Waits for the toast line to read `text` (without its leading mark). */
export async function waitForToast(app: AppSession, text: string): Promise<void> {
  await app.waitUntil(async () => (await pageText(app, '.shell-toast')).includes(text), {
    timeout: 10_000,
    timeoutMsg: `toast "${text}" did not appear`,
  });
}

/** Replaces a field's text the way a user does: focus, select all, type. */
export async function typeInto(app: AppSession, selector: string, text: string): Promise<void> {
  const field = app.$(selector);
  await field.waitForDisplayed({ timeout: 10_000 });
  await field.click();
  await app.keys(['Control', 'a']);
  await app.keys(['Backspace']);
  if (text) await field.addValue(text);
}

/** Presses keys together; a modifier such as Control stays down until the last key. */
export async function chord(app: AppSession, ...keys: string[]): Promise<void> {
  await app.keys(keys);
}

/** Waits for the first load to finish: the loading text gone and a view or the empty state shown. */
export async function waitForShell(app: AppSession): Promise<void> {
  await app.$('.sidebar').waitForDisplayed({ timeout: 20_000 });
  await app.waitUntil(async () => (await app.$$('.spinner').length) === 0, { timeout: 20_000 });
}

/** Saves a screenshot under e2e/out/ and returns its path. */
export async function screenshot(app: AppSession, name: string): Promise<string> {
  mkdirSync(outDir, { recursive: true });
  const path = join(outDir, `${name}.png`);
  // The web view answers a screenshot with its next painted frame, and an idle page paints
  // none; a faint blinking pixel in a corner keeps frames coming while the shot is taken.
  await app.execute(() => {
    const dot = document.createElement('div');
    dot.id = 'e2e-frame-keeper';
    dot.style.cssText =
      'position:fixed;right:0;bottom:0;width:1px;height:1px;pointer-events:none;z-index:2147483647;background:#000';
    document.body.appendChild(dot);
    dot.animate([{ opacity: 0 }, { opacity: 0.05 }], { duration: 100, iterations: Infinity });
  });
  try {
    await app.saveScreenshot(path);
  } finally {
    await app.execute(() => document.getElementById('e2e-frame-keeper')?.remove());
  }
  return path;
}

/** The device id the page keeps in local storage; every local row carries it as owner. */
export async function deviceId(app: AppSession): Promise<string> {
  return app.execute(() => localStorage.getItem('tenvra_device_id') ?? '');
}

/**
 * Starts the app once so it creates its database and device id, quits, seeds contacts owned by
 * that device and starts it again on them.
 */
export async function openWithContacts(
  driver: AppDriver,
  contacts: readonly SeedContact[],
  categories: readonly SeedCategory[] = [],
) {
  let app = await driver.open();
  await waitForShell(app);
  const owner = await deviceId(app);
  await driver.close(app);
  const ids = seedContacts(driver, owner, contacts, categories);
  app = await driver.open();
  await waitForShell(app);
  return { app, owner, ids };
}

/** Records, from now on, every request the page starts through fetch, XHR, WebSocket or beacon. */
export async function watchRequests(app: AppSession): Promise<void> {
  await app.execute(() => {
    const w = window as unknown as { __e2eRequests?: string[] };
    if (w.__e2eRequests) return;
    const seen: string[] = (w.__e2eRequests = []);
    const note = (url: unknown) => seen.push(String(url instanceof Request ? url.url : url));
    const originalFetch = window.fetch;
    window.fetch = (input: RequestInfo | URL, init?: RequestInit) => {
      note(input);
      return originalFetch(input, init);
    };
    const originalOpen = XMLHttpRequest.prototype.open;
    XMLHttpRequest.prototype.open = function (this: XMLHttpRequest, ...args: unknown[]) {
      note(args[1]);
      return (originalOpen as (...a: unknown[]) => void).apply(this, args);
    };
    const OriginalSocket = window.WebSocket;
    window.WebSocket = class extends OriginalSocket {
      constructor(url: string | URL, protocols?: string | string[]) {
        note(url);
        super(url, protocols);
      }
    };
    const originalBeacon = navigator.sendBeacon.bind(navigator);
    navigator.sendBeacon = (url: string | URL, data?: BodyInit | null) => {
      note(url);
      return originalBeacon(url, data);
    };
  });
}

/** The requests recorded since `watchRequests`. */
export async function watchedRequests(app: AppSession): Promise<string[]> {
  return app.execute(() => (window as unknown as { __e2eRequests?: string[] }).__e2eRequests ?? []);
}

/**
 * Sets a field's text as the page sees typing (React's input event), for texts with characters
 * the virtual display's keyboard cannot type (such as "@").
 */
export async function fillField(app: AppSession, selector: string, text: string): Promise<void> {
  await app.$(selector).waitForDisplayed({ timeout: 10_000 });
  await app.execute(
    (s: string, value: string) => {
      const field = document.querySelector(s) as HTMLInputElement;
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
      field.focus();
      setter.call(field, value);
      field.dispatchEvent(new Event('input', { bubbles: true }));
    },
    selector,
    text,
  );
}

/** Signs in through the account menu's entry and waits until the account shows in the user block. */
export async function signInFromMenu(app: AppSession, email: string, password: string): Promise<void> {
  await app.$('.user-button').click();
  await app.$("//button[@role='menuitem'][normalize-space(.)='登录 / 注册']").click();
  await fillField(app, 'input[placeholder="邮箱"]', email);
  await fillField(app, 'input[placeholder="密码"]', password);
  await app.$('input[placeholder="密码"]').click();
  await app.keys(['Enter']);
  await app.waitUntil(async () => (await pageText(app, '.user-block')).includes(email), {
    timeout: 20_000,
    timeoutMsg: 'the sign-in did not complete',
  });
}
