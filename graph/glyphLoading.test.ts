import { afterEach, describe, expect, it, vi } from 'vitest';

// A font set whose faces arrive when the test says so.
function fakeFontSet(loaded = false) {
  const arrivals: (() => void)[] = [];
  return {
    loads: [] as [string, string][],
    check: vi.fn(() => loaded),
    load(font: string, text: string) {
      this.loads.push([font, text]);
      return new Promise<unknown[]>((resolve) => arrivals.push(() => resolve([{}])));
    },
    arrive() {
      arrivals.splice(0).forEach((done) => done());
    },
  };
}

const globals = globalThis as Record<string, unknown>;

async function freshModule(fonts: ReturnType<typeof fakeFontSet>) {
  vi.resetModules();
  globals.document = { fonts };
  return import('./glyphLoading');
}

const tick = () => new Promise((r) => setTimeout(r, 0));

afterEach(() => {
  delete globals.document;
});

describe('glyphs for canvas text', () => {
  it('asks once per new character and weight, and calls back when they arrive', async () => {
    const fonts = fakeFontSet();
    const { requestGlyphs, onGlyphsArrived } = await freshModule(fonts);
    const arrived = vi.fn();
    onGlyphsArrived(arrived);
    requestGlyphs('11px Inter, "Noto Sans SC"', '林一');
    requestGlyphs('11px Inter, "Noto Sans SC"', '林一'); // drawn again next frame
    requestGlyphs('9px Inter, "Noto Sans SC"', '林二'); // another size, same faces
    requestGlyphs('bold 11px Inter, "Noto Sans SC"', '林一'); // bold is another face
    await tick();
    expect(fonts.loads).toEqual([
      ['16px Inter, "Noto Sans SC"', '林一二'],
      ['bold 16px Inter, "Noto Sans SC"', '林一'],
    ]);
    expect(arrived).not.toHaveBeenCalled();
    fonts.arrive();
    await tick();
    expect(arrived).toHaveBeenCalledTimes(2);
  });

  it('repaints nothing for glyphs already there, and does nothing outside a page', async () => {
    const fonts = fakeFontSet(true);
    const { requestGlyphs, onGlyphsArrived, glyphsReady } = await freshModule(fonts);
    const arrived = vi.fn();
    onGlyphsArrived(arrived);
    requestGlyphs('11px Inter', 'abc');
    await tick();
    expect(fonts.check).toHaveBeenCalledWith('16px Inter', 'abc');
    fonts.arrive();
    await tick();
    expect(glyphsReady('11px Inter', 'abc')).toBe(true);
    expect(arrived).not.toHaveBeenCalled();

    vi.resetModules();
    delete globals.document;
    const { requestGlyphs: outside } = await import('./glyphLoading');
    expect(() => outside('11px Inter', 'abc')).not.toThrow();
  });

  it('waits for a face that is still loading though check() already says yes', async () => {
    // The web view's check() answers true for a face that is loading; only load() tells when it is in.
    const fonts = { ...fakeFontSet(true), status: 'loading' };
    const { requestGlyphs, onGlyphsArrived, glyphsReady } = await freshModule(fonts);
    const arrived = vi.fn();
    onGlyphsArrived(arrived);
    const font = '9.5px Inter, "Noto Sans SC"';
    requestGlyphs(font, '曾阳');
    await tick();
    expect(fonts.loads).toEqual([['16px Inter, "Noto Sans SC"', '曾阳']]);
    expect(glyphsReady(font, '曾阳')).toBe(false);
    expect(glyphsReady(font, '曾')).toBe(false);
    fonts.arrive();
    await tick();
    expect(glyphsReady(font, '曾阳')).toBe(true);
    expect(glyphsReady('bold 9.5px Inter, "Noto Sans SC"', '曾阳')).toBe(false); // another face
    expect(arrived).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['faces arrive', [{}]],
    ['no bundled face covers the text', []],
    ['the wait runs out', null],
  ])('leaves a text out while its faces load, then draws it once %s', async (_case, faces) => {
    vi.useFakeTimers();
    try {
      const loads: ((faces: unknown[]) => void)[] = [];
      const fonts = { status: 'loaded', check: () => false, load: () => new Promise((done) => loads.push(done)) };
      const { textOnHold, onGlyphsArrived, textHoldMs } = await freshModule(fonts as never);
      const arrived = vi.fn();
      onGlyphsArrived(arrived);
      const font = 'bold 12px Inter, "Noto Sans SC"';
      expect(textOnHold(font, '韩梅')).toBe(true);
      await vi.advanceTimersByTimeAsync(textHoldMs / 2);
      expect(textOnHold(font, '韩梅')).toBe(true); // drawn again next frame: still out
      expect(arrived).not.toHaveBeenCalled();
      if (faces) loads.forEach((done) => done(faces));
      else await vi.advanceTimersByTimeAsync(textHoldMs);
      await vi.advanceTimersByTimeAsync(0);
      expect(arrived).toHaveBeenCalledTimes(1); // the map is told to draw again
      expect(textOnHold(font, '韩梅')).toBe(false);
      expect(textOnHold(font, 'abc')).toBe(true); // new characters wait their own turn
    } finally {
      vi.useRealTimers();
    }
  });
});
