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

/** Draws `text` at the map point (x, y), turned back by the map angle so it reads level. */
export function drawLabel(ctx: CanvasRenderingContext2D, state: MapState, text: string, x: number, y: number, style: LabelStyle): void {
  ctx.save();
  ctx.translate(x, y);
  ctx.rotate(-state.angle);
  ctx.font = mapFont(style.size, style.bold);
  ctx.textAlign = style.align ?? 'center';
  ctx.textBaseline = style.baseline ?? 'middle';
  if (style.outline) {
    ctx.lineWidth = 3;
    ctx.lineJoin = 'round';
    ctx.miterLimit = 2;
    ctx.strokeStyle = outlineColor;
    ctx.strokeText(text, 0, 0);
  }
  ctx.fillStyle = style.color;
  ctx.fillText(text, 0, 0);
  ctx.restore();
}
