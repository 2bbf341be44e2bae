// The bundled faces of the shell's first view, asked for before the interface renders. In this
// web view a text laid out while its face is still loading is measured with the system's fallback
// fonts first, a font search per size and weight: the shell's first layout cost about six times
// what it costs once its faces are in.
import { dictionaries, facesFor, langTag, type I18nKey, type Lang } from './i18n';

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

/** Asks for the faces of `family` that hold the texts, each in its weight. */
export function loadFaces(
  fonts: Pick<FontFaceSet, 'load'>,
  family: string,
  texts: readonly { weight: number; text: string }[],
): Promise<unknown> {
  return Promise.all(texts.map(({ weight, text }) => fonts.load(`${weight} 16px ${family}`, text)));
}

/** Resolves once every style sheet of the page has loaded (or failed): their faces are known then. */
function styleSheetsLoaded(): Promise<unknown> {
  const pending = [...document.querySelectorAll<HTMLLinkElement>('link[rel="stylesheet"]')].filter((l) => !l.sheet);
  return Promise.all(
    pending.map(
      (link) =>
        new Promise<void>((done) => {
          link.addEventListener('load', () => done(), { once: true });
          link.addEventListener('error', () => done(), { once: true });
        }),
    ),
  );
}

/** The font family the style sheets give frame text in `lang`. */
function familyOf(lang: Lang): string {
  const probe = document.createElement('span');
  probe.lang = langTag(lang);
  document.body.append(probe);
  const family = getComputedStyle(probe).fontFamily;
  probe.remove();
  return family;
}

/**
 * Loads the faces of the first view in `lang`; resolves when they are in, when they cannot be had,
 * or after `limitMs` at the latest, so a slow or missing file never holds the start for long.
 */
export function firstViewFaces(lang: Lang, limitMs: number): Promise<void> {
  const fonts = typeof document === 'undefined' ? undefined : document.fonts;
  if (!fonts) return Promise.resolve();
  const loaded = facesFor(lang)
    .then(styleSheetsLoaded)
    .then(() => loadFaces(fonts, familyOf(lang), firstViewWeights(lang)));
  return new Promise<void>((done) => {
    setTimeout(done, limitMs);
    loaded.then(
      () => done(),
      () => done(),
    );
  });
}
