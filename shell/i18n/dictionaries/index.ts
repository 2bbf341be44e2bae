import type { Lang } from '../langs';
import { de } from './de';
import { en } from './en';
import { es } from './es';
import { fr } from './fr';
import { ja } from './ja';
import { ko } from './ko';
import { pt } from './pt';
import { ru } from './ru';
import { zh, type Dictionary } from './zh';
import { zhTW } from './zh-TW';

export type { Dictionary, I18nKey } from './zh';

export const dictionaries: Readonly<Record<Lang, Dictionary>> = {
  zh,
  'zh-TW': zhTW,
  en,
  ja,
  ko,
  es,
  fr,
  de,
  pt,
  ru,
};
