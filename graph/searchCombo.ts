// What a key in the map's search field does: the field is a combobox over its result list.

export type ComboEffect =
  { kind: 'move'; index: number } | { kind: 'choose'; index: number } | { kind: 'clear' } | null;

/**
 * The effect of `key` with `count` results and `active` highlighted (−1 for none). Enter chooses
 * the highlighted result, or the first; Escape empties the field when it holds text.
 */
export function comboKeyEffect(key: string, active: number, count: number, hasText: boolean): ComboEffect {
  switch (key) {
    case 'ArrowDown':
      return count === 0 ? null : { kind: 'move', index: Math.min(active + 1, count - 1) };
    case 'ArrowUp':
      return count === 0 ? null : { kind: 'move', index: Math.max(active - 1, 0) };
    case 'Enter':
      return count === 0 ? null : { kind: 'choose', index: Math.max(active, 0) };
    case 'Escape':
      return hasText ? { kind: 'clear' } : null;
    default:
      return null;
  }
}
