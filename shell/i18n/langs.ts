// The languages offered by the picker, in the picker's order.
export const LANGS = [
  { id: 'zh', label: '简体中文' },
  { id: 'zh-TW', label: '繁體中文' },
  { id: 'en', label: 'English' },
  { id: 'ja', label: '日本語' },
  { id: 'ko', label: '한국어' },
  { id: 'es', label: 'Español' },
  { id: 'fr', label: 'Français' },
  { id: 'de', label: 'Deutsch' },
  { id: 'pt', label: 'Português' },
  { id: 'ru', label: 'Русский' },
] as const satisfies readonly { id: string; label: string }[];

export type Lang = (typeof LANGS)[number]['id'];

const langIds: ReadonlySet<string> = new Set(LANGS.map((l) => l.id));

export function isLang(value: unknown): value is Lang {
  return typeof value === 'string' && langIds.has(value);
}

/** The language tag for a `lang` attribute: frame text in Chinese, Japanese or Korean takes its own face. */
export function langTag(lang: string): string {
  return lang === 'zh' ? 'zh-CN' : lang;
}
