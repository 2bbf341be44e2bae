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

/**
 * Loads the Chinese and Korean faces' whole style sheet once (the first sheet has only the rules
 * of the shell's first view); later calls share it.
 */
export const loadCommonFaces = once(() =>
  import('./commonFaceSheets').then(() => performance.mark('tenvra:common-faces')),
);

/** Loads the Japanese and Traditional Chinese faces' style sheets once; later calls share it. */
export const loadRegionalFaces = once(() => import('./regionalFaceSheets'));

/** Loads them when `lang` needs them; resolves at once otherwise. */
export function facesFor(lang: Lang): Promise<unknown> {
  return needsRegionalFaces(lang) ? loadRegionalFaces() : Promise.resolve();
}

/** Resolves when the common faces' sheet is in, or after `limitMs` at the latest. */
export function commonFacesWithin(limitMs: number): Promise<unknown> {
  return Promise.race([loadCommonFaces(), new Promise((done) => setTimeout(done, limitMs))]);
}
