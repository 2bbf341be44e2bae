export { I18nProvider, useI18n, type I18nValue } from './I18nProvider';
export { LANGS, isLang, langTag, type Lang } from './langs';
export { translate, fillPlaceholders, type TranslateKey, type TranslateVars } from './translate';
export {
  browserNavigator,
  browserStorage,
  detectLang,
  startupLang,
  LANG_STORAGE_KEY,
  type PreferredLanguages,
} from './detect';
export {
  commonFacesWithin,
  facesFor,
  hasHangul,
  koreanFacesWithin,
  loadCommonFaces,
  loadKoreanFaces,
  loadRegionalFaces,
} from './regionalFaces';
export { dictionaries, type Dictionary, type I18nKey } from './dictionaries';
