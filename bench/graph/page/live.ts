// `?live=1`: the map animated at every display refresh for a while, in whatever engine opens the
// page (headless Chromium, or the app's own WebKit through WebDriver). Reports frames per second,
// script per frame and, with `sections=1`, the time of each drawing step; `skip=a,b` leaves steps
// out, to see what each costs where the engine rasterises on the spot. `motion=pan|zoom` moves
// the view as a hand would at every frame: a drag of the sky round a circle, or a zoom in and out.
import { advanceFrame, advancePulses, wheelFactor, zoomAt } from '../../../graph/camera';
import { draw, frameSteps } from '../../../graph/draw';
import { forgetFont } from '../../../graph/drawText';
import type { MapState } from '../../../graph/mapState';
import { spriteCounts } from '../../../graph/nodeSprites';
import { pointerMove } from '../../../graph/pointer';

// The steps of draw(), kept layers included, timed or left out one by one.
const steps = frameSteps;

function drawTimed(ctx: CanvasRenderingContext2D, state: MapState, skip: Set<string>, totals: Record<string, number>) {
  ctx.save();
  forgetFont(ctx);
  for (const [name, run] of steps) {
    if (skip.has(name)) continue;
    const t0 = performance.now();
    run(ctx, state);
    totals[name] = (totals[name] ?? 0) + performance.now() - t0;
  }
  ctx.restore();
  forgetFont(ctx);
}

/** A hand's motion of the view before each frame: `pan` drags 8 px a frame, `zoom` 1.2 % a frame. */
function handMotion(state: MapState, motion: string | null): (frame: number) => void {
  if (motion === 'pan') {
    // A press on the sky, then a drag round a circle of 120 px.
    state.pan = { lx: 0, ly: 0, ox: state.camera.x, oy: state.camera.y };
    return (frame) => {
      const turn = (frame * 8) / 120;
      pointerMove(state, 120 * Math.cos(turn) - 120, 120 * Math.sin(turn));
    };
  }
  if (motion === 'zoom') {
    // Wheel steps about a point off the centre: in for 60 frames (about 2×), then out again.
    return (frame) => {
      const inwards = Math.floor(frame / 60) % 2 === 0;
      zoomAt(state, state.w / 2 + 100, state.h / 2 - 50, wheelFactor(inwards ? -8 : 8));
    };
  }
  return () => undefined;
}

export interface LiveResult {
  fps: number;
  scriptMedian: number;
  scriptP95: number;
  /** The dearest frame: how long input waited at worst. */
  scriptMax: number;
  frames: number;
  sections?: Record<string, number>;
  /** The first frame: its script, and its steps when timed (fonts and pictures are new then). */
  firstFrameMs?: number;
  firstSections?: Record<string, number>;
  sprites?: string;
}

/** Animates `state` on `ctx` for `ms` milliseconds at every refresh. */
export function runLive(
  ctx: CanvasRenderingContext2D,
  state: MapState,
  ms: number,
  query: URLSearchParams,
): Promise<LiveResult> {
  const skip = new Set((query.get('skip') ?? '').split(',').filter(Boolean));
  const timed = query.get('sections') === '1' || skip.size > 0;
  const totals: Record<string, number> = {};
  const script: number[] = [];
  let firstSections: Record<string, number> | undefined;
  const move = handMotion(state, query.get('motion'));
  const warm = 5;
  return new Promise((done) => {
    let start = 0;
    const frame = (now: number) => {
      if (start === 0) start = now;
      const t0 = performance.now();
      state.clockMs = t0;
      move(script.length);
      advanceFrame(state);
      // Steps are timed from the sixth frame on, like the script: the first frames paint the pictures.
      if (script.length === warm) {
        for (const key of Object.keys(totals)) totals[key] = 0;
      }
      if (timed) drawTimed(ctx, state, skip, totals);
      else draw(state, ctx);
      advancePulses(state);
      script.push(performance.now() - t0);
      if (script.length === 1 && timed) firstSections = { ...totals };
      if (now - start < ms) {
        requestAnimationFrame(frame);
        return;
      }
      const counted = script.slice(warm);
      const sorted = [...counted].sort((a, b) => a - b);
      const sections = timed
        ? Object.fromEntries(Object.entries(totals).map(([k, v]) => [k, v / (script.length - warm)]))
        : undefined;
      done({
        fps: (script.length - 1) / ((now - start) / 1000),
        scriptMedian: sorted[sorted.length >> 1] ?? 0,
        scriptP95: sorted[Math.floor(sorted.length * 0.95)] ?? 0,
        scriptMax: sorted.at(-1) ?? 0,
        frames: script.length,
        sections,
        firstFrameMs: script[0],
        firstSections,
        sprites: `${JSON.stringify(spriteCounts())}, OffscreenCanvas ${typeof OffscreenCanvas}`,
      });
    };
    requestAnimationFrame(frame);
  });
}
