export type PaletteKeyEffect = { kind: 'move'; index: number } | { kind: 'choose' } | { kind: 'close' };

/** What a key in the search field does to a list of `count` rows; null leaves the key alone. */
export function paletteKeyEffect(key: string, active: number, count: number): PaletteKeyEffect | null {
  const last = Math.max(count - 1, 0);
  switch (key) {
    case 'ArrowDown':
      return { kind: 'move', index: Math.min(active + 1, last) };
    case 'ArrowUp':
      return { kind: 'move', index: Math.min(Math.max(active - 1, 0), last) };
    case 'Enter':
      return { kind: 'choose' };
    case 'Escape':
      return { kind: 'close' };
    default:
      return null;
  }
}
