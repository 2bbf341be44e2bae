// The frame in all ten languages, in the real app's web view with its bundled faces: the
// sidebar's texts fit at the smallest and the default window width, and no language's
// script draws as boxes.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { AppDriver, type AppSession } from './harness';
import { boxedCharacters, frameTextProblems } from './frameText';
import { chineseLocale, screenshot, waitForShell } from './pageActions';

const driver = new AppDriver();
let app: AppSession;

const langs = ['zh', 'zh-TW', 'en', 'ja', 'ko', 'es', 'fr', 'de', 'pt', 'ru'];

async function showLanguage(lang: string): Promise<void> {
  await app.execute((id: string) => {
    localStorage.setItem('tenvra_lang', id);
    (window as unknown as { e2eOldPage?: boolean }).e2eOldPage = true;
  }, lang);
  await app.execute(() => setTimeout(() => location.reload(), 0));
  // Asking the page under unload fails; wait until the new page answers.
  await app.waitUntil(
    async () =>
      app
        .execute(
          () => !(window as unknown as { e2eOldPage?: boolean }).e2eOldPage && document.readyState === 'complete',
        )
        .catch(() => false),
    { timeout: 20_000 },
  );
  await waitForShell(app);
  await app.waitUntil(
    async () => (await app.execute(() => document.querySelector('.sidebar')?.getAttribute('lang'))) !== null,
  );
  // Faces arrive after the first layout; measure what the user ends up seeing.
  await app.execute(() => document.fonts.ready.then(() => undefined));
}

beforeAll(async () => {
  await driver.start(chineseLocale());
  app = await driver.open();
  await waitForShell(app);
});

afterAll(async () => {
  await app?.deleteSession().catch(() => undefined);
  await driver.stop();
});

describe.each([940, 1280])('the sidebar at a %i px window', (width) => {
  beforeAll(async () => {
    await app.setWindowRect(null, null, width, 820);
  });

  test.each(langs)('%s: every text on one line, inside the sidebar, uncut and apart', async (lang) => {
    await showLanguage(lang);
    await screenshot(app, `frame-${width}-${lang}`);
    expect(await frameTextProblems(app, '.sidebar')).toEqual([]);
    // The account menu opens upwards inside the sidebar.
    await app.$('.user-button').click();
    await app.$('.user-menu').waitForDisplayed({ timeout: 5_000 });
    expect(await frameTextProblems(app, '.sidebar')).toEqual([]);
    await app.$('.user-button').click();
  });
});

describe('scripts of the frame', () => {
  test.each([
    ['ko', '관계 인맥'],
    ['ja', 'つながり'],
    ['zh-TW', '人脈聯絡'],
    ['ru', 'Люди'],
  ])('%s draws its letters with a bundled face, not boxes', async (lang, sample) => {
    await showLanguage(lang);
    const family = await app.execute(
      () => getComputedStyle(document.querySelector('.sidebar .nav-button')!).fontFamily,
    );
    expect(await boxedCharacters(app, `14px ${family}`, sample)).toEqual([]);
  });
});
