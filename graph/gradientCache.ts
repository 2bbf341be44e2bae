// Gradients that do not change between frames, built once per context and colour.
// They are defined in unit space and placed with a transform, which paints the same pixels
// as a gradient built at the final position.
import { drawCachesOn } from './drawCaches';
import { withAlpha } from './palette';
import type { SurfaceContext } from './spriteCache';

type Build<C extends SurfaceContext> = (ctx: C) => CanvasGradient;

const caches = new WeakMap<SurfaceContext, Map<string, CanvasGradient>>();

export function cachedGradient<C extends SurfaceContext>(ctx: C, key: string, build: Build<C>): CanvasGradient {
  if (!drawCachesOn()) return build(ctx);
  let cache = caches.get(ctx);
  if (!cache) {
    cache = new Map();
    caches.set(ctx, cache);
  }
  let g = cache.get(key);
  if (!g) {
    g = build(ctx);
    cache.set(key, g);
  }
  return g;
}

/** Radial fill of a node body in the unit disc: lit from the upper left. */
export function buildBodyGradient(ctx: SurfaceContext, color: string, opacity: number): CanvasGradient {
  const g = ctx.createRadialGradient(-0.32, -0.32, 0.1, 0, 0, 1);
  g.addColorStop(0, withAlpha(color, 0.98 * opacity));
  g.addColorStop(0.5, withAlpha(color, 0.85 * opacity));
  g.addColorStop(1, withAlpha(color, 0.4 * opacity));
  return g;
}

/** Fade of one colour from `inner` opacity at `from` (the centre by default) to `outer` at the rim. */
export function buildFadeGradient(
  ctx: SurfaceContext,
  color: string,
  radius: number,
  inner: number,
  outer: number,
  from = 0,
): CanvasGradient {
  const g = ctx.createRadialGradient(0, 0, from, 0, 0, radius);
  g.addColorStop(0, withAlpha(color, inner));
  g.addColorStop(1, withAlpha(color, outer));
  return g;
}
