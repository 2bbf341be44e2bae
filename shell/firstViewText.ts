// What the shell's first view says, per weight. Kept free of the page so the build can read it
// too: it puts the face rules of exactly these characters into the first style sheet.
import { dictionaries, type I18nKey } from './i18n/dictionaries';
import type { Lang } from './i18n/langs';

/** What the sidebar and the loading view say: the shell's first view before any data. */
const firstViewKeys: readonly I18nKey[] = [
  'brand.tagline',
  'nav.graph',
  'nav.contacts',
  'nav.insights',
  'shell.newcontact',
  'shell.search',
  'shell.refresh',
  'shell.refreshing',
  'shell.managecats',
  'shell.syncsettings',
  'sync.mode.local',
  'sync.mode.cloud',
  'shell.localmode',
  'shell.signedin',
  'shell.loading',
];

/** Texts of the first view that are the same in every language. */
const fixedText = 'TenvraU⌘K🔒☁️';

const charsOf = (texts: readonly string[]) => {
  const chars = new Set(texts.flatMap((text) => [...text]));
  chars.delete(' ');
  return [...chars].join('');
};

/** Every character the shell's first view may show in `lang` (an account's e-mail aside). */
export function firstViewText(lang: Lang): string {
  const dictionary = dictionaries[lang];
  return charsOf([fixedText, ...firstViewKeys.map((key) => dictionary[key])]);
}

/**
 * The first view's texts by the weight its style sheets set them in: everything in the regular
 * weight; the active view's name in 500; the brand, the avatar's letter and the new-contact button
 * in 600 and 700. Each weight of a face is its own set of files, so asking every weight for all
 * of the text would load twice the files the view needs.
 */
export function firstViewWeights(lang: Lang): { weight: number; text: string }[] {
  const dictionary = dictionaries[lang];
  const heavy = charsOf(['TenvraU', dictionary['shell.newcontact']]);
  return [
    { weight: 400, text: firstViewText(lang) },
    { weight: 500, text: charsOf([dictionary['nav.graph'], dictionary['nav.contacts'], dictionary['nav.insights']]) },
    { weight: 600, text: heavy },
    { weight: 700, text: heavy },
  ];
}
