// When the star map draws its next frame. Quick motion (a drag, a glide, a flight, a ripple, a
// settling layout) gets every display refresh; the slow ambient motion (turning, breathing,
// twinkling, light dots) gets the fewest frames that keep each step too small to see, within a
// CPU budget; a map with nothing moving sleeps until an input, a data change, a resize or a mode
// change wakes it.
import { rotationPerFrame } from './camera';
import type { MapState } from './mapState';
import { nodesById } from './nodeIndex';

export type FramePlan =
  /** Draw at the next display refresh. */
  | { kind: 'next' }
  /** Draw again after this many display refreshes. */
  | { kind: 'after'; refreshes: number }
  /** Draw nothing until woken. */
  | { kind: 'sleep' };

export interface Surroundings {
  /** The window has the focus; an unfocused window is glanced at, not watched. */
  focused: boolean;
  /** The pointer is over the map, so a hovered node's emphasis is in view of the user. */
  pointerInside: boolean;
}

/** How far ambient motion may step between two frames, the range of waits, and its CPU budget. */
export interface AmbientPace {
  /** Largest step of turning or breathing, screen pixels: below one it looks continuous. */
  shapeStepPx: number;
  /** Largest step of a light dot along its edge, screen pixels (a small, faint dot). */
  dotStepPx: number;
  minRefreshes: number;
  maxRefreshes: number;
  /**
   * Share of the time that whole ambient frames (script, then the engine's paint and composite)
   * may take. Where frames are dear (a slow machine, a large map) the motion steps further rather
   * than the fan spinning up. The software-rendered view paints on threads beside the page's, so
   * the CPU of a frame runs up to half as much again as the time it holds the page, and the app's
   * other processes add their share: the budgets leave room for both below 0.3 and 0.1 of a core.
   */
  cpuShare: number;
}

export const focusedPace: AmbientPace = {
  shapeStepPx: 1,
  dotStepPx: 6,
  minRefreshes: 2,
  maxRefreshes: 6,
  cpuShare: 0.12,
};
export const unfocusedPace: AmbientPace = {
  shapeStepPx: 2.5,
  dotStepPx: 16,
  minRefreshes: 6,
  maxRefreshes: 15,
  cpuShare: 0.04,
};

/** What a frame costs and how often the display refreshes, as the loop has measured them. */
export interface FrameCosts {
  /** The frame's script, timed around the drawing. */
  scriptMs: number;
  /**
   * The whole frame, script and the engine's paint after it, learnt from frames drawn back to
   * back; 0 until measured.
   */
  frameMs: number;
  refreshMs: number;
}

/** A frame costs its script at the least; its painting, measured, comes on top. */
export function wholeFrameMs(costs: FrameCosts): number {
  return Math.max(costs.scriptMs, costs.frameMs);
}

/** However dear the frames, ambient motion is drawn at least every two seconds. */
export const longestWaitMs = 2000;

/** Breathing swells the radius by 0.45 r on a wave advancing 5 × 0.005 radians per refresh. */
const breathRatePerRefresh = 0.45 * 5 * 0.005;

/** Motion that must be shown at every refresh; each ends by itself. */
export function hasQuickMotion(state: MapState): boolean {
  // A large layout settles a slice per frame: paced like ambient motion it would take minutes.
  if (state.drag || state.settling) return true;
  const v = state.panVelocity;
  if (!state.pan && (Math.abs(v.x) > 0.1 || Math.abs(v.y) > 0.1)) return true;
  if (state.flyTo) return true;
  // Compared with the clock of the frame just drawn: a ripple it showed needs a frame to go away.
  return state.ripple !== null && state.clockMs < state.ripple.until;
}

/** Whether anything drifts on its own: every mode but "static", or a hovered node being looked at. */
export function hasAmbientMotion(state: MapState, pointerInside: boolean): boolean {
  if (state.mode !== 'static') return true;
  return pointerInside && state.hoveredId !== null && state.nodes.some((n) => n.id === state.hoveredId);
}

/** Screen distance from the map's centre to the farthest thing that turns and is in view. */
function turningReachPx(state: MapState): number {
  let extent = 250; // the strength rings' dots and labels
  for (const n of state.nodes) extent = Math.max(extent, Math.hypot(n.px, n.py) + n.r);
  const cx = state.w / 2 + state.camera.x;
  const cy = state.h / 2 + state.camera.y;
  const farCorner = Math.hypot(Math.max(cx, state.w - cx), Math.max(cy, state.h - cy));
  return Math.min(extent * state.camera.s, farCorner);
}

function largestRadius(state: MapState): number {
  let r = 0;
  for (const n of state.nodes) r = Math.max(r, n.r);
  return r;
}

/** Fastest light dot, screen pixels per refresh. */
function dotSpeedPx(state: MapState): number {
  if (state.pulses.length === 0) return 0;
  const byId = nodesById(state.nodes);
  let fastest = 0;
  for (const p of state.pulses) {
    const node = byId.get(p.nodeId);
    if (!node) continue;
    const from = node.parentId ? byId.get(node.parentId) : undefined;
    const length = Math.hypot(node.px - (from?.px ?? 0), node.py - (from?.py ?? 0));
    fastest = Math.max(fastest, p.speed * length * state.camera.s);
  }
  return fastest;
}

/** Refreshes to wait so that no ambient step exceeds what the pace allows, nor drawing its budget. */
export function ambientRefreshes(state: MapState, pace: AmbientPace, costs: FrameCosts): number {
  let shapeSpeed = 0;
  if (state.mode === 'rotate' && !state.drag && !state.pan) shapeSpeed = rotationPerFrame * turningReachPx(state);
  if (state.mode === 'breathe') shapeSpeed = breathRatePerRefresh * largestRadius(state) * state.camera.s;
  const bySpeed = (stepPx: number, speed: number) => (speed > 0 ? Math.floor(stepPx / speed) : Infinity);
  const wait = Math.min(bySpeed(pace.shapeStepPx, shapeSpeed), bySpeed(pace.dotStepPx, dotSpeedPx(state)));
  const looksSmooth = Math.min(pace.maxRefreshes, Math.max(pace.minRefreshes, wait));
  // The small epsilon keeps a cost of exactly n refreshes' budget at n, not n + 1.
  const withinBudget = Math.ceil(wholeFrameMs(costs) / pace.cpuShare / costs.refreshMs - 1e-9);
  const longest = Math.max(1, Math.round(longestWaitMs / costs.refreshMs));
  return Math.min(longest, Math.max(looksSmooth, withinBudget));
}

/** The plan after a frame has been drawn and the state advanced past it. */
export function planNextFrame(state: MapState, around: Surroundings, costs: FrameCosts): FramePlan {
  if (hasQuickMotion(state)) return { kind: 'next' };
  if (!hasAmbientMotion(state, around.pointerInside)) return { kind: 'sleep' };
  return { kind: 'after', refreshes: ambientRefreshes(state, around.focused ? focusedPace : unfocusedPace, costs) };
}

/**
 * The display's refresh interval, learnt from frames drawn back to back. A late frame counts as
 * a whole number of refreshes, so dropped frames do not pull the estimate up.
 */
export class RefreshMeter {
  intervalMs = 1000 / 60;

  observe(deltaMs: number): void {
    if (!(deltaMs > 2 && deltaMs < 250)) return;
    const refreshes = Math.max(1, Math.round(deltaMs / this.intervalMs));
    this.intervalMs += (deltaMs / refreshes - this.intervalMs) * 0.1;
  }
}

/**
 * The cost of a whole frame, learnt from the interval between the callbacks of two frames asked
 * for back to back. The engine answers the second request only once it has painted the first, so
 * the interval is the frame's script and paint rounded up to whole refreshes: a frame that fits
 * one refresh shows as one refresh, one that takes 1.2 refreshes as two. Half a refresh less is
 * the middle of what the interval can mean.
 */
export class FrameCostMeter {
  frameMs = 0;

  observe(intervalMs: number, refreshMs: number): void {
    if (!(intervalMs > 2 && intervalMs < longestWaitMs)) return;
    const estimate = Math.max(refreshMs / 2, intervalMs - refreshMs / 2);
    this.frameMs = this.frameMs === 0 ? estimate : this.frameMs + (estimate - this.frameMs) * 0.3;
  }
}
