import { afterEach, describe, expect, it } from 'vitest';
import { writeText, writtenSize, type LabelStyle } from './drawText';
import { clearLabelSprites, labelSprite, setSurfaceMaker } from './nodeSprites';
import { makeBrowserSurface, type Surface } from './spriteCache';

type Affine = [number, number, number, number, number, number];

const multiply = (m: Affine, n: Affine): Affine => [
  m[0] * n[0] + m[2] * n[1],
  m[1] * n[0] + m[3] * n[1],
  m[0] * n[2] + m[2] * n[3],
  m[1] * n[2] + m[3] * n[3],
  m[0] * n[4] + m[2] * n[5] + m[4],
  m[1] * n[4] + m[3] * n[5] + m[5],
];

const pxOf = (font: string) => Number(/([\d.]+)px/.exec(font)![1]);

/**
 * A 2D context that follows its transform and records every text it writes: the text's size and
 * outline width as they land on the surface, and where its anchor lands. Advances grow with the
 * font size, as in an engine without hinting.
 */
function textContext(start: Affine = [2, 0, 0, 2, 10, 20]) {
  let m: Affine = [...start];
  const written: { text: string; font: string; size: number; outline: number | null; x: number; y: number }[] = [];
  const ctx = {
    font: '10px sans-serif',
    lineWidth: 1,
    textAlign: 'start',
    textBaseline: 'alphabetic',
    fillStyle: '',
    strokeStyle: '',
    lineJoin: 'miter',
    miterLimit: 10,
    setTransform: (...a: Affine) => (m = a),
    translate: (x: number, y: number) => (m = multiply(m, [1, 0, 0, 1, x, y])),
    scale: (x: number, y: number) => (m = multiply(m, [x, 0, 0, y, 0, 0])),
    measureText: (t: string) => ({ width: t.length * 0.6 * pxOf(ctx.font) }),
    strokeText: () => {
      stroked = ctx.lineWidth * Math.hypot(m[0], m[1]);
    },
    fillText: (text: string, x: number, y: number) => {
      written.push({
        text,
        font: ctx.font,
        size: pxOf(ctx.font) * Math.hypot(m[0], m[1]),
        outline: stroked,
        x: m[0] * x + m[2] * y + m[4],
        y: m[1] * x + m[3] * y + m[5],
      });
      stroked = null;
    },
  };
  let stroked: number | null = null;
  return { ctx: ctx as unknown as CanvasRenderingContext2D, written, matrix: () => m };
}

afterEach(() => {
  setSurfaceMaker(makeBrowserSurface);
  clearLabelSprites();
});

describe('map texts written at a few font sizes', () => {
  // The map's fixed sizes, avatars (0.6 of a radius), ring labels at a zoom (8.5 / scale), with and without outline.
  const cases: [string, LabelStyle][] = [
    ['a name', { size: 9.5, color: '#fff', outline: true, baseline: 'top' }],
    ['a small label', { size: 6.5, color: '#fff' }],
    ['an avatar', { size: 0.6 * 12.375, bold: true, color: '#fff' }],
    ['a large avatar', { size: 0.6 * 26.625, bold: true, color: '#fff' }],
    ['a ring label, zoomed out', { size: 8.5 / 0.37, color: '#fff', align: 'left', outline: true }],
    ['a ring label, zoomed in', { size: 8.5 / 3.3, color: '#fff', align: 'left' }],
  ];

  it.each(cases)('%s keeps its size, outline and place on the surface, and the frame it was given', (_, style) => {
    const { ctx, written, matrix } = textContext();
    writeText(ctx, '王五', 3, -4, style);
    expect(written).toHaveLength(1);
    const [text] = written;
    expect(text!.size).toBeCloseTo(2 * style.size, 9);
    expect(text!.outline).toBe(style.outline ? 6 : null);
    expect(text!.x).toBeCloseTo(16, 9);
    expect(text!.y).toBeCloseTo(12, 9);
    matrix().forEach((v, i) => expect(v).toBeCloseTo([2, 0, 0, 2, 10, 20][i]!, 12));
  });

  it('writes half-pixel sizes as they are, and every avatar and zoom in a few sizes', () => {
    for (const size of [6.5, 7, 7.5, 8.5, 9.5, 12.5, 13]) expect(writtenSize(size)).toBe(size);
    const fonts = new Set<string>();
    const { ctx, written } = textContext();
    for (let interactions = 0; interactions <= 40; interactions++) {
      writeText(ctx, '李', 0, 0, { size: 0.6 * (12 + (interactions / 40) * 15), bold: true, color: '#fff' });
    }
    for (let scale = 0.2; scale < 4; scale *= 1.1) writeText(ctx, '密友', 0, 0, { size: 8.5 / scale, color: '#fff' });
    written.forEach((w) => fonts.add(w.font));
    expect(written.length).toBeGreaterThan(70);
    expect(fonts.size).toBeLessThanOrEqual(30);
  });

  it('sizes a text picture for the text at its own size', () => {
    const painted = textContext([1, 0, 0, 1, 0, 0]);
    setSurfaceMaker((width, height) => ({ width, height, getContext: () => painted.ctx }) as unknown as Surface);
    for (const size of [7.425, 9.5, 15.975]) {
      const sprite = labelSprite('Wang', { size, color: '#fff' }, 2);
      expect(sprite).not.toBeNull();
      // 4 letters × 0.6 em at `size`, two device pixels a unit, plus 2 px on each side and one more.
      expect(sprite!.width).toBe(Math.ceil(4 * 0.6 * size * 2) + 5);
      expect(painted.written.at(-1)!.size).toBeCloseTo(2 * size, 9);
    }
  });
});
