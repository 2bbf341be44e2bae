import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

/** What one finished picture holds: the texts written on it, each with the font it was written in. */
interface Bitmap {
  texts: string[];
  width: number;
  height: number;
}

/**
 * An off-screen canvas as the web view has it: resizing blanks it and resets its context's state
 * (the font among it), and handing its pixels over leaves it blank but keeps that state.
 */
class FakeOffscreenCanvas {
  static made = 0;
  static failNextTransfer = false;
  private w: number;
  private h: number;
  private texts: string[] = [];
  private readonly ctx = {
    font: '10px sans-serif',
    fillStyle: '',
    strokeStyle: '',
    lineWidth: 1,
    textAlign: 'start',
    textBaseline: 'alphabetic',
    setTransform: () => {},
    translate: () => {},
    scale: () => {},
    measureText: (t: string) => ({ width: t.length * 6 }),
    strokeText: () => {},
    fillText: (t: string) => this.texts.push(`${t} in ${this.ctx.font}`),
  };

  constructor(w: number, h: number) {
    FakeOffscreenCanvas.made++;
    this.w = w;
    this.h = h;
  }
  get width() {
    return this.w;
  }
  set width(v: number) {
    this.w = v;
    this.reset();
  }
  get height() {
    return this.h;
  }
  set height(v: number) {
    this.h = v;
    this.reset();
  }
  private reset() {
    this.texts = [];
    this.ctx.font = '10px sans-serif';
  }
  getContext() {
    return this.ctx;
  }
  transferToImageBitmap(): Bitmap {
    if (FakeOffscreenCanvas.failNextTransfer) {
      FakeOffscreenCanvas.failNextTransfer = false;
      throw new Error('no bitmap');
    }
    const bitmap = { texts: this.texts, width: this.w, height: this.h };
    this.texts = [];
    return bitmap;
  }
}

beforeEach(() => {
  FakeOffscreenCanvas.made = 0;
  vi.resetModules();
  vi.stubGlobal('OffscreenCanvas', FakeOffscreenCanvas);
});

afterEach(() => {
  vi.unstubAllGlobals();
});

async function freshSprites() {
  const sprites = await import('./nodeSprites');
  sprites.beginSpriteFrame();
  return sprites;
}

describe('the canvas pictures are painted on', () => {
  it('paints every picture on one canvas, each from a blank state and in its own font', async () => {
    const { labelSprite } = await freshSprites();
    const style = { size: 9.5, bold: true, color: '#fff' };
    const first = labelSprite('张三', style, 2)!;
    const second = labelSprite('李四', style, 2)!;
    const third = labelSprite('王五', { size: 7.5, color: '#fff' }, 1)!;
    expect(FakeOffscreenCanvas.made).toBe(1);
    const font = (bold: string, size: number) => `${bold}${size}px Inter, "Noto Sans SC"`;
    expect((first.surface as unknown as Bitmap).texts).toEqual([
      expect.stringContaining(`张三 in ${font('bold ', 9.5)}`),
    ]);
    expect((second.surface as unknown as Bitmap).texts).toEqual([
      expect.stringContaining(`李四 in ${font('bold ', 9.5)}`),
    ]);
    expect((third.surface as unknown as Bitmap).texts).toEqual([expect.stringContaining(`王五 in ${font('', 7.5)}`)]);
    expect(first.surface).not.toBe(second.surface);
  });

  it('leaves a picture whose pixels could not be handed over its canvas, and paints the next on a new one', async () => {
    const { labelSprite } = await freshSprites();
    const style = { size: 9.5, color: '#fff' };
    labelSprite('甲', style, 1);
    FakeOffscreenCanvas.failNextTransfer = true;
    const kept = labelSprite('乙', style, 1)!;
    expect(kept.surface).toBeInstanceOf(FakeOffscreenCanvas);
    const next = labelSprite('丙', style, 1)!;
    expect(FakeOffscreenCanvas.made).toBe(2);
    expect((next.surface as unknown as Bitmap).texts).toEqual([expect.stringContaining('丙 in')]);
    // The kept picture was not painted over.
    expect((kept.surface as unknown as FakeOffscreenCanvas).transferToImageBitmap().texts).toEqual([
      expect.stringContaining('乙 in'),
    ]);
  });
});
