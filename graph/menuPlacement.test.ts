import { describe, expect, it } from 'vitest';
import { menuPlace } from './menuPlacement';

const view = { width: 1000, height: 800 };
const menu = { width: 128, height: 200 };

describe('menuPlace', () => {
  it.each([
    ['under a button with room below', { left: 100, top: 100, bottom: 120 }, { left: 100, top: 124 }],
    [
      'above a button near the bottom (a last table row)',
      { left: 100, top: 700, bottom: 720 },
      { left: 100, top: 496 },
    ],
    ['pulled in from the right edge', { left: 950, top: 100, bottom: 120 }, { left: 864, top: 124 }],
    ['pulled in from the left edge', { left: -40, top: 100, bottom: 120 }, { left: 8, top: 124 }],
  ])('opens %s', (_label, anchor, expected) => {
    expect(menuPlace(anchor, menu, view)).toEqual(expected);
  });

  it('stays inside a window too short for either side', () => {
    const tall = { width: 128, height: 500 };
    expect(menuPlace({ left: 10, top: 300, bottom: 320 }, tall, { width: 1000, height: 600 })).toEqual({
      left: 10,
      top: 8,
    });
    expect(menuPlace({ left: 10, top: 250, bottom: 270 }, tall, { width: 400, height: 520 })).toEqual({
      left: 10,
      top: 12,
    });
  });
});
