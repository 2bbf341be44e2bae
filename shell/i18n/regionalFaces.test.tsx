import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// Counts how often the style sheets of the Japanese and Traditional Chinese faces, and of the
// Korean face's rules beyond the first view, are loaded.
const sheets = vi.hoisted(() => ({ loaded: 0, korean: 0 }));

// Fresh modules per test: the sheets load at most once per run.
async function fresh() {
  vi.resetModules();
  sheets.loaded = 0;
  sheets.korean = 0;
  vi.doMock('./regionalFaceSheets', () => {
    sheets.loaded++;
    return {};
  });
  vi.doMock('./koreanFaceSheets', () => {
    sheets.korean++;
    return {};
  });
  const i18n = await import('.');
  const { UserBlock } = await import('../UserMenu');
  return { ...i18n, UserBlock };
}

const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));

beforeEach(() => localStorage.clear());
afterEach(() => localStorage.clear());

describe('the Japanese and Traditional Chinese faces', () => {
  it.each([
    ['zh', 0, 0],
    ['en', 0, 0],
    ['ko', 0, 1],
    ['ja', 1, 0],
    ['zh-TW', 1, 0],
  ])('load with the language shown at start (%s → %i, Korean %i)', async (lang, loads, korean) => {
    localStorage.setItem('tenvra_lang', lang);
    const { I18nProvider } = await fresh();
    render(<I18nProvider>text</I18nProvider>);
    await settle();
    expect(sheets.loaded).toBe(loads);
    expect(sheets.korean).toBe(korean);
  });

  it('load once when the language changes to one of theirs, and when the language picker opens', async () => {
    localStorage.setItem('tenvra_lang', 'zh');
    const { I18nProvider, useI18n } = await fresh();
    let setLang: (id: string) => void = () => {};
    function Switcher() {
      setLang = useI18n().setLang;
      return null;
    }
    const view = render(
      <I18nProvider>
        <Switcher />
      </I18nProvider>,
    );
    await settle();
    act(() => setLang('ja'));
    await settle();
    act(() => setLang('zh-TW'));
    await settle();
    expect(sheets.loaded).toBe(1);
    view.unmount();

    localStorage.setItem('tenvra_lang', 'zh');
    const again = await fresh();
    const toggle = vi.fn();
    const block = (open: boolean) => (
      <again.I18nProvider>
        <again.UserBlock
          localMode
          email=""
          menuOpen={open}
          onToggleMenu={toggle}
          onCloseMenu={() => {}}
          onSignIn={() => {}}
          onSignOut={() => {}}
        />
      </again.I18nProvider>
    );
    const menu = render(block(false));
    await settle();
    expect(sheets.loaded).toBe(0);
    await userEvent.click(screen.getByRole('button', { name: /本地模式/ }));
    expect(toggle).toHaveBeenCalled();
    menu.rerender(block(true));
    await settle();
    expect(sheets.loaded).toBe(1);
    expect(sheets.korean).toBe(1);
  });
});

describe('Hangul among texts', () => {
  it.each([
    [['王磊', 'Ann', null], false],
    [['김민준'], true],
    [['Lee ㅎ'], true], // a compatibility jamo
    [[undefined, '', '東京'], false],
  ])('%j → %s', async (texts, expected) => {
    const { hasHangul } = await fresh();
    expect(hasHangul(texts)).toBe(expected);
  });
});
