import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { browserNavigator, browserStorage, startupLang, storeLang } from './detect';
import { isLang, type Lang } from './langs';
import { facesFor } from './regionalFaces';
import { translate, type TranslateKey, type TranslateVars } from './translate';

export interface I18nValue {
  lang: Lang;
  /** Switches and remembers the language; ids that are not offered are ignored. */
  setLang: (lang: string) => void;
  t: (key: TranslateKey, vars?: TranslateVars) => string;
}

// Views rendered outside the provider (isolated tests, previews) still get a working value.
const outsideProvider: I18nValue = {
  lang: 'en',
  setLang: () => {},
  t: (key) => key,
};

const I18nContext = createContext<I18nValue>(outsideProvider);

export function I18nProvider({ children }: { children: ReactNode }) {
  // The first frame is always Simplified Chinese; the stored or detected language follows on mount.
  const [lang, setCurrent] = useState<Lang>('zh');

  useEffect(() => {
    setCurrent(startupLang(browserStorage(), browserNavigator()));
  }, []);

  const setLang = useCallback((next: string) => {
    if (!isLang(next)) return;
    setCurrent(next);
    storeLang(browserStorage(), next);
  }, []);

  // Japanese and Traditional Chinese text waits for its own faces' style sheet only when shown.
  useEffect(() => void facesFor(lang), [lang]);

  const t = useCallback((key: TranslateKey, vars?: TranslateVars) => translate(lang, key, vars), [lang]);

  const value = useMemo(() => ({ lang, setLang, t }), [lang, setLang, t]);
  return <I18nContext.Provider value={value}>{children}</I18nContext.Provider>;
}

export function useI18n(): I18nValue {
  return useContext(I18nContext);
}
