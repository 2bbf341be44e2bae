import { describe, expect, it } from 'vitest';
import { paletteKeyEffect } from './paletteKeys';

describe('paletteKeyEffect', () => {
  it.each([
    ['ArrowDown', 0, 5, { kind: 'move', index: 1 }],
    ['ArrowDown', 4, 5, { kind: 'move', index: 4 }],
    ['ArrowUp', 2, 5, { kind: 'move', index: 1 }],
    ['ArrowUp', 0, 5, { kind: 'move', index: 0 }],
    ['ArrowDown', 0, 0, { kind: 'move', index: 0 }],
    ['ArrowUp', 0, 0, { kind: 'move', index: 0 }],
    ['ArrowDown', 6, 3, { kind: 'move', index: 2 }],
    ['Enter', 1, 5, { kind: 'choose' }],
    ['Escape', 1, 5, { kind: 'close' }],
    ['a', 1, 5, null],
    ['Tab', 1, 5, null],
  ])('%s at %i of %i', (key, active, count, expected) => {
    expect(paletteKeyEffect(key, active, count)).toEqual(expected);
  });
});
