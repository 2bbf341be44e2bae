// `?live=1`: the map animated at every display refresh for a while, in whatever engine opens the
// page (headless Chromium, or the app's own WebKit through WebDriver). Reports frames per second,
// script per frame and, with `sections=1`, the time of each drawing step; `skip=a,b` leaves steps
// out, to see what each costs where the engine rasterises on the spot.
import { advanceFrame, advancePulses } from '../../../graph/camera';
import { draw, frameSteps } from '../../../graph/draw';
import { forgetFont } from '../../../graph/drawText';
import type { MapState } from '../../../graph/mapState';
import { spriteCounts } from '../../../graph/nodeSprites';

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
  return new Promise((done) => {
    let start = 0;
    const frame = (now: number) => {
      if (start === 0) start = now;
      const t0 = performance.now();
      state.clockMs = t0;
      advanceFrame(state);
      // Steps are timed from the sixth frame on, like the script: the first frames paint the pictures.
      if (script.length === 5) {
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
      const counted = script.slice(5);
      const sorted = [...counted].sort((a, b) => a - b);
      const sections = timed
        ? Object.fromEntries(Object.entries(totals).map(([k, v]) => [k, v / (script.length - 5)]))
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
