// The darkened rim over the whole view. A full-view radial gradient is one of the costliest
// things to rasterise each frame; painted once per view size into a picture of the canvas's own
// pixels, it is copied instead, which gives the same pixels.
import type { MapState } from './mapState';

const edge = 'rgba(5,7,13,0.55)';
const clear = 'rgba(5,7,13,0)';

export function buildVignette(
  ctx: CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D,
  w: number,
  h: number,
): CanvasGradient {
  const g = ctx.createRadialGradient(w / 2, h / 2, 0.32 * Math.min(w, h), w / 2, h / 2, 0.72 * Math.max(w, h));
  g.addColorStop(0, clear);
  g.addColorStop(1, edge);
  return g;
}

function blankCanvas(width: number, height: number): HTMLCanvasElement | OffscreenCanvas | null {
  if (typeof document !== 'undefined') {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    return canvas;
  }
  return typeof OffscreenCanvas !== 'undefined' ? new OffscreenCanvas(width, height) : null;
}

let picture: { key: string; image: HTMLCanvasElement | OffscreenCanvas } | null = null;
let previousKey = '';

/**
 * The vignette at the view's size and pixel ratio, or null: where no off-screen canvas can be
 * made, and while the window is being resized (a new picture every frame would cost more than
 * the gradient).
 */
export function vignettePicture(state: MapState): CanvasImageSource | null {
  const width = Math.max(1, Math.round(state.w * state.dpr));
  const height = Math.max(1, Math.round(state.h * state.dpr));
  const key = `${state.w}x${state.h}@${state.dpr}`;
  if (picture?.key === key) return picture.image;
  const settled = key === previousKey;
  previousKey = key;
  if (!settled) return null;
  const canvas = blankCanvas(width, height);
  let ctx: CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null = null;
  try {
    ctx = canvas?.getContext('2d') as CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
  } catch {
    // A document without a canvas implementation (tests) has no 2D context.
  }
  if (!canvas || !ctx) return null;
  ctx.setTransform(state.dpr, 0, 0, state.dpr, 0, 0);
  ctx.fillStyle = buildVignette(ctx, state.w, state.h);
  ctx.fillRect(0, 0, state.w, state.h);
  picture = { key, image: canvas };
  return canvas;
}
