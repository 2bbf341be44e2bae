import { describe, expect, it } from 'vitest';
import { median } from './stats.mjs';

describe('median', () => {
  it.each([
    { values: [3], expected: 3 },
    { values: [5, 1, 3], expected: 3 },
    // An even count takes the mean of the two middle values, not the upper one.
    { values: [4, 1, 3, 2], expected: 2.5 },
    { values: [10, 20], expected: 15 },
    { values: [], expected: NaN },
  ])('of $values is $expected', ({ values, expected }) => {
    expect(median(values)).toBe(expected);
  });

  it('leaves the values in their order', () => {
    const values = [3, 1, 2];
    median(values);
    expect(values).toEqual([3, 1, 2]);
  });
});
