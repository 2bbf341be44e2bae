import { useEffect, useRef } from 'react';

export type ShellView = 'graph' | 'contacts' | 'insights';

export interface ShortcutActions {
  togglePalette(): void;
  openPalette(): void;
  openNewContact(): void;
  refresh(): void;
  setView(view: ShellView): void;
  /** Escape while the palette is closed. */
  escape(): void;
  paletteOpen: boolean;
}

const viewKeys: Record<string, ShellView> = { '1': 'graph', '2': 'contacts', '3': 'insights' };

/** Window-wide keys; they work while typing in a field too. Mod is Command or Control. */
export function useShortcuts(actions: ShortcutActions) {
  const latest = useRef(actions);
  latest.current = actions;

  useEffect(() => {
    // Whether the palette was open when the key went down: by the time the key bubbles
    // up here, the palette's own Escape may already have closed it and re-rendered.
    let paletteWasOpen = false;
    const noteState = () => {
      paletteWasOpen = latest.current.paletteOpen;
    };
    // Bubble phase, so that a field which keeps its Escape to itself (stopPropagation) is respected.
    const onKey = (event: KeyboardEvent) => {
      const a = latest.current;
      if (event.key === 'Escape') {
        if (!paletteWasOpen) a.escape();
        return;
      }
      if (!(event.metaKey || event.ctrlKey)) return;
      const key = event.key.toLowerCase();
      const run: (() => void) | undefined =
        key === 'k'
          ? a.togglePalette
          : key === 'f'
            ? a.openPalette
            : key === 'n'
              ? a.openNewContact
              : key === 'r'
                ? a.refresh
                : viewKeys[key]
                  ? () => a.setView(viewKeys[key])
                  : undefined;
      if (!run) return;
      event.preventDefault();
      run();
    };
    window.addEventListener('keydown', noteState, true);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', noteState, true);
      window.removeEventListener('keydown', onKey);
    };
  }, []);
}
