import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Session } from '../data/backend';
import { fakeSource } from './test-support/fakeDataSource';
import { env } from './test-support/fakeServices';
import { firstViewText, firstViewWeights, loadFaces } from './firstViewFaces';
import { I18nProvider, LANGS } from './i18n';
import { MainShell } from './MainShell';
import { avatarLetter } from './UserMenu';

vi.mock('./services', () => import('./test-support/fakeServices'));
vi.mock('./mounts', () => import('./test-support/mountStandIns'));

beforeEach(() => {
  env.reset();
  window.localStorage.clear();
});
afterEach(() => vi.restoreAllMocks());

const session: Session = { access_token: 't', user: { id: 'u1', email: 'ann@example.com' } };

describe('faces asked for before the first view', () => {
  // The shell as it first shows: the data still on its way, signed out or in, in every language.
  const cases = LANGS.flatMap(({ id }) => [
    { lang: id, session: null },
    { lang: id, session },
  ]);

  it.each(cases)('cover every character the loading shell shows ($lang, signed in: $session.user.id)', async (c) => {
    window.localStorage.setItem('tenvra_lang', c.lang);
    env.source = fakeSource({}, { supportsLocalSync: true, load: () => new Promise(() => {}) });
    const view = render(
      <I18nProvider>
        <MainShell session={c.session} />
      </I18nProvider>,
    );
    await act(async () => {});
    expect(document.querySelector('.main-loading-text')).not.toBeNull();
    // The account's address and its initial are data, not texts of the interface.
    const email = c.session?.user.email ?? '';
    const text = (view.container.textContent ?? '').replace(email, '').replace(avatarLetter(email), '');
    const shown = [...text].filter((ch) => ch.trim() !== '');
    const asked = new Set(firstViewText(c.lang));
    expect(shown.filter((ch) => !asked.has(ch))).toEqual([]);
  });

  it('asks for each weight of the family with its own text, the regular weight holding all of it', async () => {
    const asked: string[][] = [];
    const load = async (font: string, text?: string) => (asked.push([font, text ?? '']), []);
    await loadFaces({ load }, 'Inter, "Noto Sans SC"', firstViewWeights('zh'));
    expect(asked.map(([font]) => font)).toEqual([400, 500, 600, 700].map((w) => `${w} 16px Inter, "Noto Sans SC"`));
    const all = new Set(firstViewText('zh'));
    expect(asked[0]![1]).toBe(firstViewText('zh'));
    for (const [, text] of asked) expect([...text].every((ch) => all.has(ch))).toBe(true);
    expect(asked[1]![1]).toBe('图谱人脉洞察');
    expect(asked[2]![1]).toBe('TenvraU新建联系人');
  });
});
