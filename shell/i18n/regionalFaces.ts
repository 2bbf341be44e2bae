// Their faces' rules are nearly half of all the page's style rules: parsed with the first view,
// they made every font lookup of the start slower, for two languages most runs never show.
import type { Lang } from './langs';

/** Languages whose frame text is set in a face of its own that the first style sheet leaves out. */
export function needsRegionalFaces(lang: string): boolean {
  return lang === 'ja' || lang === 'zh-TW';
}

let loading: Promise<unknown> | null = null;

/** Loads the Japanese and Traditional Chinese faces' style sheets once; later calls share it. */
export function loadRegionalFaces(): Promise<unknown> {
  loading ??= import('./regionalFaceSheets').catch((error: unknown) => {
    loading = null;
    console.warn('[fonts]', error);
  });
  return loading;
}

/** Loads them when `lang` needs them; resolves at once otherwise. */
export function facesFor(lang: Lang): Promise<unknown> {
  return needsRegionalFaces(lang) ? loadRegionalFaces() : Promise.resolve();
}
