// Map ↔ screen arithmetic and the per-frame camera motion.
import { stepLayout } from './layout';
import { continueSettling, type Camera, type MapState } from './mapState';
import type { StarNode } from './types';

export interface Point {
  x: number;
  y: number;
}

type View = Pick<MapState, 'camera' | 'angle' | 'w' | 'h'>;

export function worldToScreen(view: View, px: number, py: number): Point {
  const { camera: c, angle } = view;
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  return {
    x: view.w / 2 + c.x + c.s * (cos * px - sin * py),
    y: view.h / 2 + c.y + c.s * (sin * px + cos * py),
  };
}

export function screenToWorld(view: View, sx: number, sy: number): Point {
  const { camera: c, angle } = view;
  const u = (sx - view.w / 2 - c.x) / c.s;
  const v = (sy - view.h / 2 - c.y) / c.s;
  const cos = Math.cos(-angle);
  const sin = Math.sin(-angle);
  return { x: u * cos - v * sin, y: u * sin + v * cos };
}

/** Nearest node within its radius plus 14 screen pixels; the earlier node wins a tie. */
export function pickNode(nodes: readonly StarNode[], point: Point, scale: number): StarNode | null {
  const tolerance = 14 / Math.max(0.2, scale);
  let best: StarNode | null = null;
  let bestDist = Infinity;
  for (const n of nodes) {
    const d = Math.hypot(n.px - point.x, n.py - point.y);
    if (d < n.r + tolerance && d < bestDist) {
      best = n;
      bestDist = d;
    }
  }
  return best;
}

export const minZoom = 0.05;
export const maxZoom = 20;

/** Zooms by `factor` keeping the map point under (sx, sy) in place. */
export function zoomAt(view: View, sx: number, sy: number, factor: number): void {
  const c = view.camera;
  const n = Math.min(maxZoom, Math.max(minZoom, c.s * factor));
  c.x = sx - view.w / 2 - ((sx - view.w / 2 - c.x) * n) / c.s;
  c.y = sy - view.h / 2 - ((sy - view.h / 2 - c.y) * n) / c.s;
  c.s = n;
}

export function wheelFactor(deltaY: number): number {
  return Math.exp(-0.0015 * deltaY);
}

/** Camera that puts the node in the middle of the view, at least at zoom 1.5. */
export function flyTargetFor(node: Pick<StarNode, 'px' | 'py'>, scale: number, angle: number): Camera {
  const s = Math.max(scale, 1.5);
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  return { x: -s * (node.px * cos - node.py * sin), y: -s * (node.px * sin + node.py * cos), s };
}

export const rotationPerFrame = 0.00045;

/** The motion of one display refresh that goes on by itself: the clock and the turning. */
function advanceClock(state: MapState): void {
  state.time += 0.005;
  const gesture = state.drag !== null || state.pan !== null;
  if (state.mode === 'rotate' && !gesture) state.angle += rotationPerFrame;
}

/**
 * Runs the refreshes that passed without a frame (the loop draws slow motion on fewer of them):
 * the clock, the turning and the light dots end up where drawing every refresh would have put them.
 */
export function catchUpRefreshes(state: MapState, skipped: number): void {
  for (let i = 0; i < skipped; i++) {
    advanceClock(state);
    advancePulses(state);
  }
}

/** Motion before drawing: clock, turning, glide, fly-to and the drag's layout step. */
export function advanceFrame(state: MapState): void {
  advanceClock(state);
  const gesture = state.drag !== null || state.pan !== null;
  const v = state.panVelocity;
  if (!state.pan && (Math.abs(v.x) > 0.1 || Math.abs(v.y) > 0.1)) {
    state.camera.x += v.x;
    state.camera.y += v.y;
    v.x *= 0.92;
    v.y *= 0.92;
  }
  if (state.flyTo) {
    if (gesture) state.flyTo = null;
    else {
      const c = state.camera;
      const t = state.flyTo;
      c.x += (t.x - c.x) * 0.12;
      c.y += (t.y - c.y) * 0.12;
      c.s += (t.s - c.s) * 0.12;
      if (Math.hypot(t.x - c.x, t.y - c.y) < 1.5) state.flyTo = null;
    }
  }
  if (state.settling) continueSettling(state);
  else if (state.drag) stepLayout(state.nodes, state.drag.id);
}

/** Moves the light dots along their edges after a frame is drawn. */
export function advancePulses(state: MapState): void {
  for (const p of state.pulses) {
    p.t += p.speed;
    if (p.t > 1) p.t = 0;
  }
}
