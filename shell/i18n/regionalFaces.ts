// Face rules kept out of the first style sheet: a linked sheet holds the first script back until
// it is parsed, and every rule of a family slows the font lookups of each layout. They load as
// style sheets of their own, by script.
import type { Lang } from './langs';

/** Languages whose frame text is set in a face of its own that the first style sheet leaves out. */
export function needsRegionalFaces(lang: string): boolean {
  return lang === 'ja' || lang === 'zh-TW';
}

// Loads once; a failed load may be tried again by the next caller.
function once(load: () => Promise<unknown>): () => Promise<unknown> {
  let loading: Promise<unknown> | null = null;
  return () =>
    (loading ??= load().catch((error: unknown) => {
      loading = null;
      console.warn('[fonts]', error);
    }));
}

const within = (loading: Promise<unknown>, limitMs: number) =>
  Promise.race([loading, new Promise((done) => setTimeout(done, limitMs))]);

/**
 * Loads the rest of the Simplified Chinese faces' rules once (the first sheet has only those of
 * the shell's first view); later calls share it.
 */
export const loadCommonFaces = once(() =>
  import('./commonFaceSheets').then(() => performance.mark('tenvra:common-faces')),
);

/** Loads the rest of the Korean faces' rules once; later calls share it. */
export const loadKoreanFaces = once(() => import('./koreanFaceSheets'));

/** Loads the Japanese and Traditional Chinese faces' style sheets once; later calls share it. */
export const loadRegionalFaces = once(() => import('./regionalFaceSheets'));

/** Loads the faces `lang` sets its frame text in beyond the first view's; resolves at once otherwise. */
export function facesFor(lang: Lang): Promise<unknown> {
  if (lang === 'ko') return loadKoreanFaces();
  return needsRegionalFaces(lang) ? loadRegionalFaces() : Promise.resolve();
}

/** Resolves when the common faces' sheet is in, or after `limitMs` at the latest. */
export function commonFacesWithin(limitMs: number): Promise<unknown> {
  return within(loadCommonFaces(), limitMs);
}

/** Resolves when the Korean faces' sheet is in, or after `limitMs` at the latest. */
export function koreanFacesWithin(limitMs: number): Promise<unknown> {
  return within(loadKoreanFaces(), limitMs);
}

const hangul = /[\u1100-\u11ff\u3130-\u318f\ua960-\ua97f\uac00-\ud7af\ud7b0-\ud7ff]/;

/** Whether any of the texts has Hangul in it. */
export function hasHangul(texts: Iterable<string | null | undefined>): boolean {
  for (const text of texts) if (text && hangul.test(text)) return true;
  return false;
}
