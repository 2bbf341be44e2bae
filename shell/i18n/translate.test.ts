import { describe, expect, it } from 'vitest';
import { dictionaries } from './dictionaries';
import { LANGS } from './langs';
import { fillPlaceholders, translate } from './translate';

const placeholdersOf = (text: string) => [...text.matchAll(/\{[^{}]*\}/g)].map((m) => m[0]).sort();

describe('dictionaries', () => {
  const referenceKeys = Object.keys(dictionaries.zh).sort();

  it('has one dictionary per offered language and 75 reference keys', () => {
    expect(Object.keys(dictionaries).sort()).toEqual(LANGS.map((l) => l.id).sort());
    expect(referenceKeys).toHaveLength(75);
  });

  it.each(LANGS.map((l) => l.id))('%s holds exactly the reference keys, non-empty, same placeholders', (id) => {
    const dict = dictionaries[id];
    expect(Object.keys(dict).sort()).toEqual(referenceKeys);
    for (const key of referenceKeys) {
      const text = dict[key as keyof typeof dict];
      expect(text.trim(), `${id} ${key}`).not.toBe('');
      expect(placeholdersOf(text), `${id} ${key}`).toEqual(placeholdersOf(dictionaries.zh[key as keyof typeof dict]));
    }
  });

  it.each(['en', 'ko', 'es', 'fr', 'de', 'pt', 'ru'])('%s keeps blanks between the agreement words and links', (id) => {
    const dict = dictionaries[id as keyof typeof dictionaries];
    expect(dict['login.agreePre']).toMatch(/\S $/);
    expect(dict['login.agreeAnd']).toMatch(/^ \S.* $/);
  });

  it('gives Traditional Chinese its own texts and the Simplified text elsewhere', () => {
    expect(translate('zh-TW', 'nav.graph')).toBe('图谱');
    expect(translate('zh-TW', 'shell.managecats')).toBe('管理分類');
  });
});

describe('translate', () => {
  it.each([
    ['zh', 'nav.graph', '图谱'],
    ['en', 'nav.graph', 'Graph'],
    ['ko', 'lang.label', '언어'],
    ['en', 'no.such.key', 'no.such.key'],
    ['zh', 'constructor', 'constructor'],
    ['xx', 'nav.contacts', 'People'],
    ['__proto__', 'nav.contacts', 'People'],
  ])('%s / %s → %s', (lang, key, expected) => {
    expect(translate(lang, key)).toBe(expected);
  });

  it.each([
    ['zh', '共 12 位'],
    ['en', '12 contacts'],
    ['ko', '12명'],
  ])('fills the count where %s puts it', (lang, expected) => {
    expect(translate(lang, 'contacts.total', { n: 12 })).toBe(expected);
  });

  it('joins the agreement line with single blanks in English and none in Chinese', () => {
    const line = (lang: string) =>
      ['login.agreePre', 'login.terms', 'login.agreeAnd', 'login.privacy'].map((k) => translate(lang, k)).join('');
    expect(line('en')).toBe('I agree to the Terms and Privacy Policy');
    expect(line('zh')).toBe('我已阅读并同意用户协议和隐私政策');
  });
});

describe('fillPlaceholders', () => {
  it.each([
    ['every occurrence', '{n} of {n}', { n: 3 }, '3 of 3'],
    ['unknown names stay', '{n} and {m}', { n: 1 }, '1 and {m}'],
    ['values are literal text', '{n}', { n: '$& $1 $$' }, '$& $1 $$'],
    ['values are not expanded again', '{a} {b}', { a: '{b}', b: 'x' }, '{b} x'],
    ['inherited names are not parameters', '{toString}', {}, '{toString}'],
  ])('%s', (_case, text, vars, expected) => {
    expect(fillPlaceholders(text, vars)).toBe(expected);
  });
});
