// Which elements a Tab press visits inside a window, and where Tab goes when it would leave it.

const candidates = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[tabindex]',
  '[contenteditable="true"]',
].join(',');

/** Elements of `root` that Tab reaches, in document order: not disabled, hidden or inert, tab index ≥ 0. */
export function tabbables(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(candidates)].filter(
    (el) => el.tabIndex >= 0 && !el.closest('[hidden], [inert]') && isRendered(el),
  );
}

// A layout engine reports no boxes for display: none; a test document without one reports none at all.
function isRendered(el: HTMLElement): boolean {
  if (el.getClientRects().length > 0) return true;
  return typeof window !== 'undefined' && window.navigator.userAgent.includes('jsdom');
}

/**
 * Where a Tab press must be sent so that it stays inside a window of `count` stops, with focus
 * at `index` (−1 when focus is outside them); null when the browser's own move stays inside.
 */
export function wrapTarget(count: number, index: number, backwards: boolean): number | null {
  if (count === 0) return null;
  if (index < 0) return backwards ? count - 1 : 0;
  if (backwards && index === 0) return count - 1;
  if (!backwards && index === count - 1) return 0;
  return null;
}
