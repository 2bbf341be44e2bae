// Text on the turning map: anchored in map space, letters kept level on screen.
import type { MapState } from './mapState';
import { textOnHold } from './glyphLoading';
import { enterUprightFrame, setMatrix, type Matrix } from './mapFrame';
import type { SurfaceContext } from './spriteCache';

// The bundled faces first: a machine without a system CJK font would draw names as boxes.
// The Korean face loads only when a Hangul name is drawn.
export const fontFamily = 'Inter, "Noto Sans SC", "Noto Sans KR", -apple-system, "PingFang SC", system-ui, sans-serif';
// Dark rim under names, so they read over edges and other nodes.
const outlineColor = 'rgba(5,7,13,0.92)';

export interface LabelStyle {
  size: number;
  color: string;
  bold?: boolean;
  align?: CanvasTextAlign;
  baseline?: CanvasTextBaseline;
  outline?: boolean;
}

export function mapFont(size: number, bold = false): string {
  return `${bold ? 'bold ' : ''}${size}px ${fontFamily}`;
}

// The web view keeps, for every font size a page has used, a table of every bundled face's
// character ranges (about half a MiB with the CJK faces' many subsets), until the next face loads.
// Avatars follow the node's radius and ring labels the zoom, so texts of any size are written at
// one of a few sizes and scaled to their own: the letters keep their size on screen. Half-pixel
// sizes, which the map's fixed texts use, are written as they are.
const sizeStepsPerOctave = 4;

/** The font size `size` is written in: itself when a whole number of half pixels, else the nearest step. */
export function writtenSize(size: number): number {
  if (Number.isInteger(size * 2) || !(size > 0)) return size;
  return 2 ** (Math.round(Math.log2(size) * sizeStepsPerOctave) / sizeStepsPerOctave);
}

// Assigning a font makes the canvas parse it; skip that when it is already the one in use.
let fontInUse: { ctx: SurfaceContext | null; font: string } = { ctx: null, font: '' };

/** Forgets the memo; the context's own state may have been reset (resize, restore). */
export function forgetFont(ctx: SurfaceContext): void {
  if (fontInUse.ctx === ctx) fontInUse = { ctx: null, font: '' };
}

export function setFont(ctx: SurfaceContext, font: string): void {
  if (fontInUse.ctx === ctx && fontInUse.font === font) return;
  ctx.font = font;
  fontInUse = { ctx, font };
}

/** Draws `text` at the map point (x, y), turned back by the map angle so it reads level. */
export function drawLabel(
  ctx: CanvasRenderingContext2D,
  state: MapState,
  m: Matrix,
  text: string,
  x: number,
  y: number,
  style: LabelStyle,
): void {
  enterUprightFrame(ctx, state, m, x, y);
  writeText(ctx, text, 0, 0, style);
  setMatrix(ctx, m);
}

/** Fills `text` in the font in use once its glyphs are in (see textOnHold), asking for them the first time. */
export function fillCanvasText(ctx: SurfaceContext, text: string, x: number, y: number): void {
  if (!textOnHold(fontOf(ctx), text)) ctx.fillText(text, x, y);
}

// The memo spares reading ctx.font, which builds a new text on every call.
function fontOf(ctx: SurfaceContext): string {
  return fontInUse.ctx === ctx ? fontInUse.font : ctx.font;
}

/** Writes `text` at (x, y) of the current frame: on the map, and in the pictures of texts. */
export function writeText(ctx: SurfaceContext, text: string, x: number, y: number, style: LabelStyle): void {
  const written = writtenSize(style.size);
  const font = mapFont(written, style.bold);
  setFont(ctx, font);
  if (textOnHold(font, text)) return;
  if (written === style.size) {
    fillStyled(ctx, text, x, y, style, 1);
    return;
  }
  const k = style.size / written;
  ctx.translate(x, y);
  ctx.scale(k, k);
  fillStyled(ctx, text, 0, 0, style, k);
  ctx.scale(1 / k, 1 / k);
  ctx.translate(-x, -y);
}

/** Fills (and outlines) `text` in the font set, in a frame `k` times the text's own units. */
function fillStyled(ctx: SurfaceContext, text: string, x: number, y: number, style: LabelStyle, k: number): void {
  ctx.textAlign = style.align ?? 'center';
  ctx.textBaseline = style.baseline ?? 'middle';
  if (style.outline) {
    ctx.lineWidth = 3 / k;
    ctx.lineJoin = 'round';
    ctx.miterLimit = 2;
    ctx.strokeStyle = outlineColor;
    ctx.strokeText(text, x, y);
  }
  ctx.fillStyle = style.color;
  ctx.fillText(text, x, y);
}
