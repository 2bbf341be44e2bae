// Skips what lies wholly outside the view; when zoomed in, most of the map does.
import type { Matrix } from './mapFrame';
import type { MapState } from './mapState';

/** Whether a disc of `radius` map units around the map point (x, y) touches the view. */
export function discOnScreen(state: MapState, m: Matrix, x: number, y: number, radius: number): boolean {
  const sx = (m.a * x + m.c * y + m.e) / state.dpr;
  const sy = (m.b * x + m.d * y + m.f) / state.dpr;
  const reach = radius * state.camera.s;
  return sx + reach >= 0 && sx - reach <= state.w && sy + reach >= 0 && sy - reach <= state.h;
}

/** Map units around a node that its drawing may cover: ripple, aura, emphasis and the text lines below. */
export function nodeReach(r: number): number {
  return 4.2 * r + 6 + 140;
}

/** Whether the box around three map points, widened by `pad` map units, touches the view. */
export function hullOnScreen(state: MapState, m: Matrix, points: readonly number[], pad: number): boolean {
  let minX = Infinity,
    minY = Infinity,
    maxX = -Infinity,
    maxY = -Infinity;
  for (let i = 0; i < points.length; i += 2) {
    const x = points[i]!;
    const y = points[i + 1]!;
    const sx = (m.a * x + m.c * y + m.e) / state.dpr;
    const sy = (m.b * x + m.d * y + m.f) / state.dpr;
    minX = Math.min(minX, sx);
    maxX = Math.max(maxX, sx);
    minY = Math.min(minY, sy);
    maxY = Math.max(maxY, sy);
  }
  const p = pad * state.camera.s;
  return maxX + p >= 0 && minX - p <= state.w && maxY + p >= 0 && minY - p <= state.h;
}
