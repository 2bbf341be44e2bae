import { describe, expect, it } from 'vitest';
import { detectLang, LANG_STORAGE_KEY, startupLang, storeLang } from './detect';

function memoryStore(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
  };
}

const throwingStore = {
  getItem: (): string | null => {
    throw new Error('SecurityError');
  },
  setItem: () => {
    throw new Error('QuotaExceededError');
  },
};

describe('detectLang', () => {
  it.each([
    ['zh-Hant-HK', 'zh-TW'],
    ['zh-TW', 'zh-TW'],
    ['zh-hk', 'zh-TW'],
    ['zh-CN', 'zh'],
    ['zh', 'zh'],
    ['en-US', 'en'],
    ['pt-BR', 'pt'],
    ['ja-JP', 'ja'],
    ['KO', 'ko'],
    ['ru-RU', 'ru'],
    ['it-IT', 'en'],
    ['x', 'en'],
    ['', 'en'],
  ])('%j → %s', (tag, expected) => {
    expect(detectLang({ language: tag })).toBe(expected);
  });

  it('falls back to the first preferred tag, then to English', () => {
    expect(detectLang({ language: '', languages: ['de-AT', 'fr'] })).toBe('de');
    expect(detectLang({ languages: [] })).toBe('en');
    expect(detectLang(undefined)).toBe('en');
  });
});

describe('startupLang', () => {
  it.each([
    ['stored choice wins', { [LANG_STORAGE_KEY]: 'ja' }, 'ja'],
    ['stored Traditional Chinese', { [LANG_STORAGE_KEY]: 'zh-TW' }, 'zh-TW'],
    ['invalid stored value is ignored', { [LANG_STORAGE_KEY]: 'klingon' }, 'fr'],
    ['empty stored value is ignored', { [LANG_STORAGE_KEY]: '' }, 'fr'],
    ['nothing stored', {}, 'fr'],
  ])('%s', (_case, stored, expected) => {
    expect(startupLang(memoryStore(stored), { language: 'fr-CA' })).toBe(expected);
  });

  it('does not store a detected language', () => {
    const store = memoryStore();
    expect(startupLang(store, { language: 'es-MX' })).toBe('es');
    expect(store.data.size).toBe(0);
  });

  it('survives storage that is missing or throws', () => {
    expect(startupLang(null, { language: 'de' })).toBe('de');
    expect(startupLang(throwingStore, { language: 'de' })).toBe('de');
    expect(() => storeLang(throwingStore, 'en')).not.toThrow();
    expect(() => storeLang(null, 'en')).not.toThrow();
  });
});
