// Stamping a node's pre-painted pictures (nodeSprites.ts) onto the map, in device pixels.
import { bodyAngleSteps, bodySprite, figureSprite, glowSprite, labelSprite, stampUpright } from './nodeSprites';
import type { LabelStyle } from './drawText';
import type { SurfaceContext } from './spriteCache';

/** A faded disc of radius `radiusPx` around the device point (x, y); false when no picture could be made. */
export function stampGlow(
  ctx: CanvasRenderingContext2D,
  color: string,
  inner: number,
  from: number,
  radiusPx: number,
  x: number,
  y: number,
): boolean {
  const sprite = glowSprite(color, inner, from, radiusPx);
  if (!sprite) return false;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  stampUpright(ctx, sprite, x, y);
  return true;
}

/**
 * Body, shine and rim of radius `radiusPx` at the device point (x, y). The light comes from the
 * node's upper left in map space, so it turns with the map: pictures are painted at steps of the
 * turn, and each node (by `phase`, 0 to 1) changes step at its own moment, spreading the painting.
 */
export function stampBody(
  ctx: CanvasRenderingContext2D,
  angle: number,
  phase: number,
  color: string,
  opacity: number,
  radiusPx: number,
  rimPx: number,
  x: number,
  y: number,
): boolean {
  const step = (2 * Math.PI) / bodyAngleSteps;
  const turned = (Math.round(angle / step - phase) + phase) * step;
  const sprite = bodySprite(color, opacity, radiusPx, rimPx, turned);
  if (!sprite) return false;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  stampUpright(ctx, sprite, x, y);
  return true;
}

/** A text with its anchor at the device point (x, y), level on screen. */
export function stampLabel(
  ctx: CanvasRenderingContext2D,
  text: string,
  style: LabelStyle,
  scale: number,
  x: number,
  y: number,
): boolean {
  const sprite = labelSprite(text, style, scale);
  if (!sprite) return false;
  stampUpright(ctx, sprite, x, y);
  return true;
}

/** A small figure (a badge) centred at the device point (x, y), painted by `paint` in units of `scale` pixels. */
export function stampFigure(
  ctx: CanvasRenderingContext2D,
  key: string,
  half: number,
  scale: number,
  x: number,
  y: number,
  paint: (g: SurfaceContext) => void,
): boolean {
  const sprite = figureSprite(key, half, scale, paint);
  if (!sprite) return false;
  stampUpright(ctx, sprite, x, y);
  return true;
}
