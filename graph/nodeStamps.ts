// Stamping a node's pre-painted pictures (nodeSprites.ts) onto the map, in device pixels.
import {
  bodyAngleSteps,
  bodyRadiusStep,
  bodySprite,
  figureSprite,
  glowRadiusStep,
  glowSprite,
  labelSprite,
  shownNow,
  stampUpright,
} from './nodeSprites';
import type { LabelStyle } from './drawText';
import type { Sprite, SurfaceContext } from './spriteCache';

// A node stamps the same pictures frame after frame: its last ones are kept with the inputs that
// chose them, which spares building the cache's key text and looking it up for every node of
// every frame (most of what a stamp costs besides the copy). The inputs are kept as fields, not a
// list, and a node's record is updated in place: a turning map asks for ~600 of them a frame, and
// the garbage of fresh lists outran the script engine's full collections.
interface LastPicture {
  color: string;
  opacity: number;
  /** The radius step the picture was painted at, device pixels. */
  size: number;
  /** A glow's fade start, a body's rim width. */
  p: number;
  /** A body's turn; 0 for a glow. */
  q: number;
  sprite: Sprite;
}

/** The owner's last picture if it was chosen by these inputs and is still kept, marked as shown. */
function lastFor(
  kept: WeakMap<object, LastPicture>,
  owner: object,
  color: string,
  opacity: number,
  size: number,
  p: number,
  q: number,
): Sprite | null {
  const last = kept.get(owner);
  if (
    !last ||
    last.sprite.dropped ||
    last.color !== color ||
    last.opacity !== opacity ||
    last.size !== size ||
    last.p !== p ||
    last.q !== q
  )
    return null;
  shownNow(last.sprite);
  return last.sprite;
}

function keepLast(
  kept: WeakMap<object, LastPicture>,
  owner: object,
  color: string,
  opacity: number,
  size: number,
  p: number,
  q: number,
  sprite: Sprite,
): void {
  const last = kept.get(owner);
  if (!last) {
    kept.set(owner, { color, opacity, size, p, q, sprite });
    return;
  }
  last.color = color;
  last.opacity = opacity;
  last.size = size;
  last.p = p;
  last.q = q;
  last.sprite = sprite;
}

const lastGlows = new WeakMap<object, LastPicture>();
const lastBodies = new WeakMap<object, LastPicture>();

/**
 * A faded disc of radius `radiusPx` around the device point (x, y); false when no picture could be
 * made. `owner` (the node) keeps its last picture.
 */
export function stampGlow(
  ctx: CanvasRenderingContext2D,
  color: string,
  inner: number,
  from: number,
  radiusPx: number,
  x: number,
  y: number,
  owner?: object,
): boolean {
  const size = glowRadiusStep(radiusPx);
  let sprite = owner ? lastFor(lastGlows, owner, color, inner, size, from, 0) : null;
  if (!sprite) {
    sprite = glowSprite(color, inner, from, radiusPx);
    if (!sprite) return false;
    if (owner) keepLast(lastGlows, owner, color, inner, size, from, 0, sprite);
  }
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  stampUpright(ctx, sprite, x, y);
  return true;
}

/**
 * Body, shine and rim of radius `radiusPx` at the device point (x, y). The light comes from the
 * node's upper left in map space, so it turns with the map: pictures are painted at steps of the
 * turn, and each node (by `phase`, 0 to 1) changes step at its own moment, spreading the painting.
 * `owner` (the node) keeps its last picture.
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
  owner?: object,
): boolean {
  const step = (2 * Math.PI) / bodyAngleSteps;
  const turned = (Math.round(angle / step - phase) + phase) * step;
  const size = bodyRadiusStep(radiusPx);
  let sprite = owner ? lastFor(lastBodies, owner, color, opacity, size, rimPx, turned) : null;
  if (!sprite) {
    sprite = bodySprite(color, opacity, radiusPx, rimPx, turned);
    if (!sprite) return false;
    if (owner) keepLast(lastBodies, owner, color, opacity, size, rimPx, turned, sprite);
  }
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  stampUpright(ctx, sprite, x, y);
  return true;
}

/** A text with its anchor at the device point (x, y), level on screen; the picture stamped, or null. */
export function stampLabel(
  ctx: CanvasRenderingContext2D,
  text: string,
  style: LabelStyle,
  scale: number,
  x: number,
  y: number,
): Sprite | null {
  const sprite = labelSprite(text, style, scale);
  if (!sprite) return null;
  stampUpright(ctx, sprite, x, y);
  return sprite;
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
): Sprite | null {
  const sprite = figureSprite(key, half, scale, paint);
  if (!sprite) return null;
  stampUpright(ctx, sprite, x, y);
  return sprite;
}

/** A kept picture and how far to stretch it to the size wanted now. */
export interface Stretched {
  sprite: Sprite;
  scale: number;
}

function keptFor(
  kept: WeakMap<object, LastPicture>,
  owner: object,
  color: string,
  opacity: number,
  radiusPx: number,
): Stretched | null {
  const last = kept.get(owner);
  if (!last || last.sprite.dropped || last.color !== color || last.opacity !== opacity) return null;
  shownNow(last.sprite);
  return { sprite: last.sprite, scale: radiusPx / last.size };
}

/**
 * While the zoom changes at every frame, a picture painted for it would serve one frame: the
 * owner's last glow of this colour, to be stretched to `radiusPx`, or null.
 */
export function keptGlow(owner: object, color: string, inner: number, radiusPx: number): Stretched | null {
  return keptFor(lastGlows, owner, color, inner, radiusPx);
}

/** The same for a body of this colour and opacity (see keptGlow). */
export function keptBody(owner: object, color: string, opacity: number, radiusPx: number): Stretched | null {
  return keptFor(lastBodies, owner, color, opacity, radiusPx);
}
