import { isLang, type Lang } from './langs';

export const LANG_STORAGE_KEY = 'tenvra_lang';

/** The part of the browser's navigator that says which languages the user prefers. */
export interface PreferredLanguages {
  language?: string;
  languages?: readonly string[];
}

type LangStore = Pick<Storage, 'getItem' | 'setItem'>;

const detectableBases: readonly Lang[] = ['en', 'ja', 'ko', 'es', 'fr', 'de', 'pt', 'ru'];

/** Picks the interface language from the browser's preferred tag; English when nothing fits. */
export function detectLang(nav: PreferredLanguages | undefined): Lang {
  if (!nav) return 'en';
  const tag = (nav.language || nav.languages?.[0] || 'en').toLowerCase();
  if (tag.startsWith('zh')) return /tw|hk|hant/.test(tag) ? 'zh-TW' : 'zh';
  const base = tag.slice(0, 2);
  return detectableBases.find((id) => id === base) ?? 'en';
}

/** Local storage, or null where it is missing or its access throws (sandboxed or private pages). */
export function browserStorage(): LangStore | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export function browserNavigator(): PreferredLanguages | undefined {
  return typeof navigator === 'undefined' ? undefined : navigator;
}

/** The language the user picked earlier; values that are not offered languages are ignored. */
export function readStoredLang(storage: LangStore | null): Lang | null {
  if (!storage) return null;
  try {
    const stored = storage.getItem(LANG_STORAGE_KEY);
    return isLang(stored) ? stored : null;
  } catch {
    return null;
  }
}

export function storeLang(storage: LangStore | null, lang: Lang): void {
  try {
    storage?.setItem(LANG_STORAGE_KEY, lang);
  } catch {
    // Full or blocked storage: the choice still holds for this run.
  }
}

/** A stored choice wins; otherwise detect, without storing the result so browser changes still count. */
export function startupLang(storage: LangStore | null, nav: PreferredLanguages | undefined): Lang {
  return readStoredLang(storage) ?? detectLang(nav);
}
