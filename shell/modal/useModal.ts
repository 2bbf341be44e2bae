// One behaviour for every modal window: focus moves in when it opens, Tab stays inside, the rest
// of the page is inert while it is open, and focus returns to what opened it when it closes.
import { useCallback, useLayoutEffect, useRef, useState, type KeyboardEvent, type RefObject } from 'react';
import { tabbables, wrapTarget } from './focusOrder';

/** Elements marked with this attribute stay live beside a modal window (the toast line). */
export const keepLiveAttribute = 'data-modal-keep';

/**
 * Makes every element outside `node` inert (up to the body); returns what undoes it. A window
 * opened above another (the palette over a dialog) lifts the inertness the first put on its own
 * branch, and puts it back when it closes.
 */
export function inertOutside(node: HTMLElement): () => void {
  const made: HTMLElement[] = [];
  const lifted: HTMLElement[] = [];
  for (let el: HTMLElement | null = node; el && el.parentElement && el !== document.body; el = el.parentElement) {
    if (el.hasAttribute('inert')) {
      el.removeAttribute('inert');
      lifted.push(el);
    }
    for (const sibling of el.parentElement.children) {
      if (sibling === el || !(sibling instanceof HTMLElement)) continue;
      if (sibling.hasAttribute('inert') || sibling.hasAttribute(keepLiveAttribute)) continue;
      if (sibling.tagName === 'SCRIPT' || sibling.tagName === 'STYLE') continue;
      sibling.setAttribute('inert', '');
      made.push(sibling);
    }
  }
  return () => {
    made.forEach((el) => el.removeAttribute('inert'));
    lifted.forEach((el) => el.setAttribute('inert', ''));
  };
}

/** Gives focus back to `el` when it is still on the page and can take it. */
export function restoreFocus(el: Element | null): void {
  if (!(el instanceof HTMLElement) || !el.isConnected || el === document.body) return;
  if (el.closest('[inert]')) return;
  el.focus({ preventScroll: true });
}

/** The first element to focus: the window or an element in it marked autofocus, else the first Tab stop, else the window. */
function initialTarget(node: HTMLElement): HTMLElement {
  if (node.hasAttribute('data-autofocus')) return node;
  const marked = node.querySelector<HTMLElement>('[autofocus], [data-autofocus]');
  if (marked) return marked;
  const first = tabbables(node)[0];
  if (first) return first;
  if (!node.hasAttribute('tabindex')) node.tabIndex = -1;
  return node;
}

export interface ModalOptions {
  /** Called on Escape inside the window; without it Escape is left to others. */
  onEscape?: () => void;
}

/**
 * Binds the modal behaviour to the element in `ref` for as long as the component is mounted;
 * spread the returned handler on that element as its onKeyDown.
 */
export function useModal(ref: RefObject<HTMLElement | null>, { onEscape }: ModalOptions = {}) {
  const escape = useRef(onEscape);
  escape.current = onEscape;
  // Read while rendering: a field inside that takes focus on mount would otherwise hide the opener.
  const [opener] = useState(() => (typeof document === 'undefined' ? null : document.activeElement));

  useLayoutEffect(() => {
    const node = ref.current;
    if (!node) return;
    const undoInert = inertOutside(node);
    if (!node.contains(document.activeElement)) initialTarget(node).focus({ preventScroll: true });
    return () => {
      undoInert();
      // Only when focus went down with the window: a click that moved it elsewhere stands.
      const active = document.activeElement;
      if (!active || active === document.body || node.contains(active)) restoreFocus(opener);
    };
  }, [ref, opener]);

  return useCallback(
    (e: KeyboardEvent<HTMLElement>) => {
      const node = ref.current;
      if (!node) return;
      if (e.key === 'Escape' && escape.current && !e.nativeEvent.isComposing) {
        e.stopPropagation();
        escape.current();
        return;
      }
      if (e.key !== 'Tab' || e.altKey || e.ctrlKey || e.metaKey) return;
      const stops = tabbables(node);
      const target = wrapTarget(stops.length, stops.indexOf(document.activeElement as HTMLElement), e.shiftKey);
      if (target === null) return;
      e.preventDefault();
      stops[target]!.focus();
    },
    [ref],
  );
}

/**
 * For a panel that is not modal but takes focus when it shows something (`openKey`, none while
 * closed): focus moves into `ref` when a new key comes from outside it, and goes back to where it
 * came from when the panel closes with focus inside it.
 */
export function usePanelFocus(ref: RefObject<HTMLElement | null>, openKey: string | null): void {
  const opener = useRef<Element | null>(null);
  const shownKey = useRef<string | null>(null);
  useLayoutEffect(() => {
    if (shownKey.current === openKey) return;
    const wasOpen = shownKey.current !== null;
    shownKey.current = openKey;
    const node = ref.current;
    const active = document.activeElement;
    if (openKey !== null && node) {
      if (node.contains(active)) return;
      opener.current = active;
      node.focus({ preventScroll: true });
    } else if (openKey === null && wasOpen) {
      if (!active || active === document.body) restoreFocus(opener.current);
      opener.current = null;
    }
  });
}
