// Pre-painted pictures of a node's glow, body and texts. The app's web view rasterises every
// canvas call on the spot, in software: a gradient disc or a line of text costs tens of
// microseconds there, stamping a picture of it a few. Each picture is painted once, at the
// device-pixel size it is shown at, by the painter that paints the part on the map.
import { glyphsReady, requestGlyphs } from './glyphLoading';
import { forgetFont, mapFont, writeText, writtenSize, type LabelStyle } from './drawText';
import { paintBody, paintGlow } from './nodePainters';
import { withAlpha } from './palette';
import {
  contextOf,
  freeze,
  makeBrowserSurface,
  SpriteCache,
  type MakeSurface,
  type Sprite,
  type SurfaceContext,
} from './spriteCache';

let makeSurface: MakeSurface = makeBrowserSurface;
// Bounded by count and by pixels (4 bytes each): a few tens of megabytes at most.
const glows = new SpriteCache(1024, 4_000_000);
const bodies = new SpriteCache(2048, 4_000_000);
const labels = new SpriteCache<Sprite & { generation?: number }>(4096, 4_000_000);
const figures = new SpriteCache(256, 1_000_000);

/** Replaces the surface maker (tests); clears every cache. */
export function setSurfaceMaker(make: MakeSurface): void {
  makeSurface = make;
  paintsLeft = Infinity;
  clearNodeSprites();
}

/** Forgets every picture: fonts have arrived since some texts were painted. */
export function clearNodeSprites(): void {
  glows.clear();
  bodies.clear();
  labels.clear();
  figures.clear();
}

// Fonts arrive one subset at a time while names are first shown; painting every text again at
// each arrival would cost a burst per subset. Texts painted before the latest arrival are kept
// and painted again a few dozen per frame.
let fontGeneration = 0;
let repaintsLeft = 0;
const repaintsPerFrame = 40;

// Painting a picture costs several times drawing the thing once. A new zoom or a new page needs
// hundreds; painting them all in one frame would stall it, so each frame paints a few dozen and
// draws the rest in place until their turn comes.
let paintsLeft = Infinity;
const paintsPerFrame = 60;

/** Changes whenever texts painted so far may lack glyphs that have since arrived. */
export function labelGeneration(): number {
  return fontGeneration;
}

/** Texts painted so far may lack glyphs that have now arrived. */
export function clearLabelSprites(): void {
  fontGeneration++;
}

// Set when a frame left texts painted with faces since replaced for later frames.
let repaintsWaiting = false;

const allCaches = [glows, bodies, labels, figures];
let frame = 0;
/** How often the caches let go of pictures no longer shown, frames, and after how many unshown frames. */
const trimEvery = 60;
export const keepUnshownFrames = 240;
// A body's picture is chosen by the map's turn, at each node's own moment: a turning map leaves
// every node's last body behind every few frames, and comes back to it only a whole turn later.
// Kept for 240 frames (over a minute at the ambient pace of 2-3 frames a second) those made up
// some 1 500 pictures for 100 nodes, ~12 MiB; kept for 16, about the one each node shows.
const trimBodiesEvery = 16;
export const keepUnshownBodyFrames = 16;

/** Called once per frame before the texts are stamped. */
export function beginSpriteFrame(): void {
  repaintsLeft = repaintsPerFrame;
  paintsLeft = paintsPerFrame;
  repaintsWaiting = false;
  frame++;
  for (const cache of allCaches) {
    cache.frame = frame;
    if (frame % trimEvery === 0) cache.dropUnshown(keepUnshownFrames);
  }
  if (frame % trimBodiesEvery === 0) bodies.dropUnshown(keepUnshownBodyFrames);
}

/** Marks a picture stamped without asking its cache as shown in this frame. */
export function shownNow(sprite: Sprite): void {
  sprite.shownIn = frame;
}

/** Whether the last frame stamped texts still waiting to be painted with newly arrived faces. */
export function labelRepaintsWaiting(): boolean {
  return repaintsWaiting;
}

let paintedCount = 0;

function paintSprite(
  width: number,
  height: number,
  anchorX: number,
  anchorY: number,
  paint: (g: SurfaceContext) => void,
): Sprite | null {
  if (paintsLeft <= 0) return null;
  paintsLeft--;
  paintedCount++;
  const surface = makeSurface(width, height);
  const g = surface && contextOf(surface);
  if (!surface || !g) return null;
  // The surface may be one painted on before, its state reset since: the memo of its font is stale.
  forgetFont(g);
  paint(g);
  return { surface: freeze(surface), width: surface.width, height: surface.height, anchorX, anchorY };
}

/**
 * Radii at which glows are painted: half device pixels up to 24, then steps of a 32nd of an
 * octave (about 2 %), so that a breathing map's large glows share a few hundred pictures. A glow
 * is stamped at the size it was painted, at a whole pixel, because the web view copies such a
 * picture several times faster than one it has to stretch or shift by a fraction; a soft fade off
 * by a quarter pixel or 1 % of its radius looks the same.
 */
export function glowRadiusStep(px: number): number {
  const size = px <= 24 ? px : 2 ** (Math.round(Math.log2(px) * 32) / 32);
  return Math.max(1, Math.round(size * 2) / 2);
}

/**
 * A disc of radius `glowRadiusStep(radiusPx)` pixels faded from `inner` opacity (from `from` of
 * the radius out) to 0, centred on its anchor; stamp it with `stampUpright`.
 */
export function glowSprite(color: string, inner: number, from: number, radiusPx: number): Sprite | null {
  const size = glowRadiusStep(radiusPx);
  const half = Math.ceil(size) + 1;
  return glows.get(`${color}|${inner}|${from}|${size}`, () =>
    paintSprite(2 * half, 2 * half, half, half, (g) => {
      g.setTransform(size, 0, 0, size, half, half);
      paintGlow(g, color, inner, from);
    }),
  );
}

/** Quarter device pixels: a breathing node's radius takes few distinct sizes. */
export function bodyRadiusStep(radiusPx: number): number {
  return Math.max(0.25, Math.round(radiusPx * 4) / 4);
}

/**
 * Body, shine and rim of a node whose drawn radius is `radiusPx` device pixels, lit from the
 * upper left of its own frame turned by `angle`; `rimPx` is the rim's width in device pixels.
 */
export function bodySprite(
  color: string,
  opacity: number,
  radiusPx: number,
  rimPx: number,
  angle: number,
): Sprite | null {
  const rho = bodyRadiusStep(radiusPx);
  return bodies.get(`${color}|${opacity}|${rho}|${rimPx}|${angle}`, () => {
    const half = Math.ceil(rho + rimPx / 2 + 1);
    return paintSprite(2 * half, 2 * half, half, half, (g) => {
      const cos = Math.cos(angle);
      const sin = Math.sin(angle);
      g.setTransform(rho * cos, rho * sin, -rho * sin, rho * cos, half, half);
      paintBody(g, color, opacity, { color: withAlpha(color, 0.5 * opacity), width: rimPx / rho });
    });
  });
}

let measuring: { make: MakeSurface; ctx: SurfaceContext | null } | null = null;

function measuringContext(): SurfaceContext | null {
  if (measuring?.make !== makeSurface) {
    const surface = makeSurface(1, 1);
    measuring = { make: makeSurface, ctx: surface && contextOf(surface) };
  }
  return measuring.ctx;
}

/** A text in `style` at `scale` device pixels per map unit; the anchor is where the text is placed. */
export function labelSprite(text: string, style: LabelStyle, scale: number): Sprite | null {
  const align = style.align ?? 'center';
  const baseline = style.baseline ?? 'middle';
  const key = `${text}|${style.size}|${style.bold ? 1 : 0}|${style.color}|${align}|${baseline}|${style.outline ? 1 : 0}|${scale}`;
  const kept = labels.peek(key);
  if (kept && kept.generation !== fontGeneration) {
    if (repaintsLeft > 0 && paintsLeft > 0) {
      repaintsLeft--;
      labels.delete(key);
    } else repaintsWaiting = true;
  }
  return labels.get(key, () => {
    if (paintsLeft <= 0) return null;
    const measure = measuringContext();
    if (!measure) return null;
    const written = writtenSize(style.size);
    const font = mapFont(written, style.bold);
    requestGlyphs(font, text);
    if (!glyphsReady(font, text)) return null;
    measure.font = font;
    const width = measure.measureText(text).width * (style.size / written) * scale;
    const px = style.size * scale;
    // Room for the outline and the tallest glyphs whatever the baseline; the anchor sits at a
    // whole pixel, so the picture lands where the text would.
    const pad = Math.ceil((style.outline ? 1.5 * scale : 0) + 2);
    const left = align === 'left' ? 0 : align === 'right' ? width : width / 2;
    const ax = Math.ceil(left) + pad;
    const above = baseline === 'top' ? 0.3 * px : baseline === 'middle' ? 0.8 * px : 1.3 * px;
    const below = baseline === 'top' ? 1.4 * px : baseline === 'middle' ? 0.8 * px : 0.4 * px;
    const ay = Math.ceil(above) + pad;
    const generation = fontGeneration;
    const sprite = paintSprite(Math.ceil(width) + 2 * pad + 1, ay + Math.ceil(below) + pad, ax, ay, (g) => {
      g.setTransform(scale, 0, 0, scale, ax, ay);
      writeText(g, text, 0, 0, style);
    });
    return sprite && { ...sprite, generation };
  });
}

/** Any small picture drawn in a frame of `scale` device pixels per unit, centred in a square of `half` units. */
export function figureSprite(
  key: string,
  half: number,
  scale: number,
  paint: (g: SurfaceContext) => void,
): Sprite | null {
  return figures.get(`${key}|${scale}`, () => {
    const c = Math.ceil(half * scale) + 1;
    return paintSprite(2 * c, 2 * c, c, c, (g) => {
      g.setTransform(scale, 0, 0, scale, c, c);
      paint(g);
    });
  });
}

/** Whether a text's picture was painted with the fonts in now (else it waits to be painted again). */
export function labelUpToDate(sprite: Sprite): boolean {
  return (sprite as Sprite & { generation?: number }).generation === fontGeneration;
}

/** Stamps `sprite` with its anchor at the device-pixel point (x, y), not turned. */
export function stampUpright(ctx: CanvasRenderingContext2D, sprite: Sprite, x: number, y: number): void {
  ctx.drawImage(sprite.surface, Math.round(x) - sprite.anchorX, Math.round(y) - sprite.anchorY);
}

/** Pictures kept per kind, and how many were painted in all (for the benchmarks). */
export function spriteCounts(): { glows: number; bodies: number; labels: number; figures: number; painted: number } {
  return { glows: glows.size, bodies: bodies.size, labels: labels.size, figures: figures.size, painted: paintedCount };
}

/** Steps of the map's turn at which bodies are painted: the light moves by under 0.2 px between them. */
export const bodyAngleSteps = 128;
