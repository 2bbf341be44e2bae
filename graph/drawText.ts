// Text on the turning map: anchored in map space, letters kept level on screen.
import type { MapState } from './mapState';

export const fontFamily = '-apple-system, "PingFang SC", system-ui, sans-serif';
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
let fontInUse: { ctx: CanvasRenderingContext2D | null; font: string } = { ctx: null, font: '' };

/** Forgets the memo; the context's own state may have been reset (resize, restore). */
export function forgetFont(ctx: CanvasRenderingContext2D): void {
  if (fontInUse.ctx === ctx) fontInUse = { ctx: null, font: '' };
}

export function setFont(ctx: CanvasRenderingContext2D, font: string): void {
  if (fontInUse.ctx === ctx && fontInUse.font === font) return;
  ctx.font = font;
  fontInUse = { ctx, font };
}

/** The map transform as a matrix: device pixels from map units. */
export interface Matrix {
  a: number; b: number; c: number; d: number; e: number; f: number;
}

export function mapMatrix(state: MapState): Matrix {
  const k = state.dpr * state.camera.s;
  const cos = Math.cos(state.angle);
  const sin = Math.sin(state.angle);
  return {
    a: k * cos, b: k * sin, c: -k * sin, d: k * cos,
    e: state.dpr * (state.w / 2 + state.camera.x), f: state.dpr * (state.h / 2 + state.camera.y),
  };
}

/**
 * Sets the map matrix. The current path is dropped first: the canvas would otherwise carry it
 * over into the new coordinates, which is costly, and nothing here reuses it.
 */
export function setMatrix(ctx: CanvasRenderingContext2D, m: Matrix): void {
  ctx.beginPath();
  ctx.setTransform(m.a, m.b, m.c, m.d, m.e, m.f);
}

/**
 * Switches to a frame at the map point (x, y), scaled like the map but not turned, so what is
 * drawn there stays level on screen. Undo with `setMatrix(ctx, m)`.
 */
export function enterUprightFrame(ctx: CanvasRenderingContext2D, state: MapState, m: Matrix, x: number, y: number): void {
  const k = state.dpr * state.camera.s;
  ctx.beginPath();
  ctx.setTransform(k, 0, 0, k, m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f);
}

/** Draws `text` at the map point (x, y), turned back by the map angle so it reads level. */
export function drawLabel(ctx: CanvasRenderingContext2D, state: MapState, m: Matrix, text: string, x: number, y: number, style: LabelStyle): void {
  enterUprightFrame(ctx, state, m, x, y);
  writeText(ctx, text, 0, 0, style);
  setMatrix(ctx, m);
}

/** Writes `text` at (x, y) of the current frame. */
export function writeText(ctx: CanvasRenderingContext2D, text: string, x: number, y: number, style: LabelStyle): void {
  setFont(ctx, mapFont(style.size, style.bold));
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
