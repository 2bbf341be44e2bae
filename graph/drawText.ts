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

// Assigning a font makes the canvas parse it; skip that when it is already the one in use.
let fontInUse: { ctx: SurfaceContext | null; font: string } = { ctx: null, font: '' };

/** Forgets the memo; the context's own state may have been reset (resize, restore). */
export function forgetFont(ctx: CanvasRenderingContext2D): void {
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
  const font = mapFont(style.size, style.bold);
  setFont(ctx, font);
  if (textOnHold(font, text)) return;
  ctx.textAlign = style.align ?? 'center';
  ctx.textBaseline = style.baseline ?? 'middle';
  if (style.outline) {
    ctx.lineWidth = 3;
    ctx.lineJoin = 'round';
    ctx.miterLimit = 2;
    ctx.strokeStyle = outlineColor;
    ctx.strokeText(text, x, y);
  }
  ctx.fillStyle = style.color;
  ctx.fillText(text, x, y);
}
