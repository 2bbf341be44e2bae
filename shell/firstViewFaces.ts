// The bundled faces of the shell's first view, asked for before the interface renders. In this
// web view a text laid out while its face is still loading is measured with the system's fallback
// fonts first, a font search per size and weight: the shell's first layout cost about six times
// what it costs once its faces are in.
import { facesFor, langTag, type Lang } from './i18n';
import { firstViewWeights } from './firstViewText';

export { firstViewText, firstViewWeights } from './firstViewText';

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
