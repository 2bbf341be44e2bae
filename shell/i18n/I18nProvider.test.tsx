import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { I18nProvider, LANGS, useI18n } from '.';

function Probe({ seen }: { seen?: string[] }) {
  const { lang, setLang, t } = useI18n();
  seen?.push(lang);
  return (
    <div>
      <p>{t('nav.graph')}</p>
      <p>{t('contacts.total', { n: 5 })}</p>
      <select aria-label="lang" value={lang} onChange={(e) => setLang(e.target.value)}>
        {LANGS.map((l) => (
          <option key={l.id} value={l.id}>
            {l.label}
          </option>
        ))}
      </select>
    </div>
  );
}

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe('I18nProvider', () => {
  it('draws the first frame in Simplified Chinese, then switches to the stored language', () => {
    localStorage.setItem('tenvra_lang', 'en');
    const seen: string[] = [];
    render(
      <I18nProvider>
        <Probe seen={seen} />
      </I18nProvider>,
    );
    expect(seen[0]).toBe('zh');
    expect(screen.getByText('Graph')).toBeInTheDocument();
    expect(screen.getByText('5 contacts')).toBeInTheDocument();
  });

  it('switches every text at once and remembers the choice', async () => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('en-US');
    render(
      <I18nProvider>
        <Probe />
      </I18nProvider>,
    );
    expect(screen.getByText('Graph')).toBeInTheDocument();
    expect(localStorage.getItem('tenvra_lang')).toBeNull();

    await userEvent.selectOptions(screen.getByLabelText('lang'), '한국어');
    expect(screen.getByText('그래프')).toBeInTheDocument();
    expect(screen.getByText('5명')).toBeInTheDocument();
    expect(localStorage.getItem('tenvra_lang')).toBe('ko');
  });

  it('ignores an id that is not offered', () => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('zh-CN');
    let setLang: (id: string) => void = () => {};
    function Grab() {
      setLang = useI18n().setLang;
      return null;
    }
    render(
      <I18nProvider>
        <Grab />
        <Probe />
      </I18nProvider>,
    );
    act(() => setLang('xx'));
    expect(screen.getByText('图谱')).toBeInTheDocument();
    expect(localStorage.getItem('tenvra_lang')).toBeNull();
  });

  it('keeps working when local storage throws', async () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('SecurityError');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError');
    });
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('de-DE');
    render(
      <I18nProvider>
        <Probe />
      </I18nProvider>,
    );
    expect(screen.getByText('Graph')).toBeInTheDocument();
    await userEvent.selectOptions(screen.getByLabelText('lang'), 'Français');
    expect(screen.getByText('Graphe')).toBeInTheDocument();
  });

  it('gives views outside the provider English and bare keys', () => {
    render(<Probe />);
    expect(screen.getByText('nav.graph')).toBeInTheDocument();
    expect(screen.getByLabelText('lang')).toHaveValue('en');
  });
});
