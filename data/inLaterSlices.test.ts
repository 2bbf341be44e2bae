import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { inLaterSlices } from './inLaterSlices';

describe('inLaterSlices', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('covers the range once, a slice per later task, then finishes; stopping ends it', () => {
    const seen: [number, number][] = [];
    const done = vi.fn();
    inLaterSlices(25, 10, (from, to) => seen.push([from, to]), done);
    expect(seen).toEqual([]);
    vi.advanceTimersToNextTimer();
    expect(seen).toEqual([[0, 10]]);
    vi.runAllTimers();
    expect(seen).toEqual([
      [0, 10],
      [10, 20],
      [20, 25],
    ]);
    expect(done).toHaveBeenCalledTimes(1);

    const stopped = vi.fn();
    const stop = inLaterSlices(25, 10, stopped, stopped);
    vi.advanceTimersToNextTimer();
    stop();
    vi.runAllTimers();
    expect(stopped).toHaveBeenCalledTimes(1);
  });
});
