import { describe, expect, it } from 'vitest';
import { SpriteCache } from './spriteCache';

interface Picture {
  width: number;
  height: number;
}

const picture = (width: number, height = width): Picture => ({ width, height });

describe('SpriteCache', () => {
  it('paints a key once and returns the same picture after', () => {
    const cache = new SpriteCache<Picture>(4);
    let painted = 0;
    const paint = () => {
      painted++;
      return picture(10);
    };
    const first = cache.get('a', paint);
    expect(cache.get('a', paint)).toBe(first);
    expect(painted).toBe(1);
    expect(cache.get('b', paint)).not.toBe(first);
    expect(painted).toBe(2);
  });

  it('drops the least recently used picture when full, by count or by pixels', () => {
    const byCount = new SpriteCache<Picture>(2);
    const a = byCount.get('a', () => picture(1))!;
    byCount.get('b', () => picture(1));
    byCount.get('a', () => picture(1)); // a used again: b is now the oldest
    byCount.get('c', () => picture(1));
    expect(byCount.size).toBe(2);
    expect(byCount.get('a', () => picture(1))).toBe(a);
    let repainted = false;
    byCount.get('b', () => {
      repainted = true;
      return picture(1);
    });
    expect(repainted).toBe(true);

    const byPixels = new SpriteCache<Picture>(100, 250);
    byPixels.get('x', () => picture(10)); // 100 px
    byPixels.get('y', () => picture(10)); // 200 px
    byPixels.get('z', () => picture(10)); // 300 px: x goes
    expect(byPixels.size).toBe(2);
    expect(byPixels.pixelCount).toBe(200);
    // A picture larger than the whole budget is still kept while it is the only one.
    byPixels.get('huge', () => picture(100));
    expect(byPixels.size).toBe(1);
  });

  it('keeps nothing when nothing could be painted, and forgets all on clear', () => {
    const cache = new SpriteCache<Picture>(4);
    expect(cache.get('a', () => null)).toBeNull();
    expect(cache.size).toBe(0);
    cache.get('b', () => picture(3));
    cache.clear();
    expect(cache.size).toBe(0);
    expect(cache.pixelCount).toBe(0);
  });
});

describe('SpriteCache.dropUnshown', () => {
  it('lets go of exactly the pictures not shown lately, whether shown through the cache or by a holder', () => {
    const cache = new SpriteCache<Picture & { shownIn?: number; dropped?: boolean }>(100);
    cache.frame = 1;
    const old = cache.get('old', () => picture(2))!;
    const held = cache.get('held', () => picture(3))!;
    const asked = cache.get('asked', () => picture(4))!;
    cache.frame = 50;
    held.shownIn = cache.frame; // stamped by a node that kept it
    cache.get('asked', () => picture(4));
    cache.dropUnshown(10);
    expect(cache.size).toBe(2);
    expect(cache.pixelCount).toBe(9 + 16);
    expect(old.dropped).toBe(true);
    expect(held.dropped).toBeUndefined();
    expect(cache.get('asked', () => picture(5))).toBe(asked);
    // A picture shown exactly at the edge of the window stays.
    cache.frame = 60;
    cache.dropUnshown(10);
    expect(cache.size).toBe(2);
  });
});
