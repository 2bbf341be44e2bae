import { describe, expect, it } from 'vitest';
import { comboKeyEffect } from './searchCombo';

describe('comboKeyEffect', () => {
  it.each([
    // key, active, count, text in the field, effect
    ['ArrowDown', -1, 3, true, { kind: 'move', index: 0 }],
    ['ArrowDown', 2, 3, true, { kind: 'move', index: 2 }],
    ['ArrowUp', 2, 3, true, { kind: 'move', index: 1 }],
    ['ArrowUp', -1, 3, true, { kind: 'move', index: 0 }],
    ['Enter', -1, 3, true, { kind: 'choose', index: 0 }],
    ['Enter', 1, 3, true, { kind: 'choose', index: 1 }],
    ['Enter', -1, 0, true, null],
    ['ArrowDown', -1, 0, true, null],
    ['Escape', 0, 3, true, { kind: 'clear' }],
    ['Escape', -1, 0, false, null],
    ['a', 0, 3, true, null],
  ] as const)('%s with %i of %i highlighted (text: %s) → %o', (key, active, count, hasText, effect) => {
    expect(comboKeyEffect(key, active, count, hasText)).toEqual(effect);
  });
});
