// The map's transform as a matrix, and the frames derived from it for one node or label.
import type { MapState } from './mapState';

/** The map transform as a matrix: device pixels from map units. */
export interface Matrix {
  a: number;
  b: number;
  c: number;
  d: number;
  e: number;
  f: number;
}

export function mapMatrix(state: MapState): Matrix {
  const k = state.dpr * state.camera.s;
  const cos = Math.cos(state.angle);
  const sin = Math.sin(state.angle);
  return {
    a: k * cos,
    b: k * sin,
    c: -k * sin,
    d: k * cos,
    e: state.dpr * (state.w / 2 + state.camera.x),
    f: state.dpr * (state.h / 2 + state.camera.y),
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
export function enterUprightFrame(
  ctx: CanvasRenderingContext2D,
  state: MapState,
  m: Matrix,
  x: number,
  y: number,
): void {
  const k = state.dpr * state.camera.s;
  ctx.beginPath();
  ctx.setTransform(k, 0, 0, k, m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f);
}
