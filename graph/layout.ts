// Small force layout: first-degree nodes settle on their closeness ring, sample nodes hang on
// springs under their parents. Nodes of different degrees never push each other.
import type { Rand, StarNode } from './types';

export interface EdgePulse {
  nodeId: string;
  t: number;
  speed: number;
}

const springRest = (degree: number) => 110 + 80 * degree;

/**
 * One step, in place and in list order: a node visited later already sees the moves made
 * earlier in the same step. The pinned node stays put but still pushes the others.
 */
export function stepLayout(nodes: StarNode[], pinnedId: string | null): void {
  const byId = new Map<string, StarNode>();
  const byDegree = new Map<number, StarNode[]>();
  for (const n of nodes) {
    byId.set(n.id, n);
    const group = byDegree.get(n.degree);
    if (group) group.push(n);
    else byDegree.set(n.degree, [n]);
  }
  for (const n of nodes) {
    if (n.id === pinnedId) continue;
    const peers = byDegree.get(n.degree) ?? [];
    if (n.degree >= 2) stepSample(n, n.parentId ? byId.get(n.parentId) : undefined, peers);
    else stepFirstDegree(n, peers);
    n.vx *= 0.84;
    n.vy *= 0.84;
  }
}

function stepSample(n: StarNode, parent: StarNode | undefined, peers: readonly StarNode[]): void {
  let vx = n.vx;
  let vy = n.vy;
  if (parent) {
    const dx = n.px - parent.px;
    const dy = n.py - parent.py;
    const L = Math.hypot(dx, dy) || 1;
    const f = (L - springRest(n.degree)) * 0.022;
    vx -= (dx / L) * f;
    vy -= (dy / L) * f;
  }
  for (const m of peers) {
    if (m === n) continue;
    const ex = n.px - m.px;
    const ey = n.py - m.py;
    const reach = (n.r + m.r) * 6;
    const d2 = ex * ex + ey * ey;
    // Coincident nodes have no direction to push along.
    if (d2 === 0 || d2 >= reach * reach) continue;
    const L = Math.sqrt(d2);
    const k = 4000 / (d2 * L);
    vx += ex * k;
    vy += ey * k;
  }
  n.vx = vx;
  n.vy = vy;
  n.px += vx * 0.75;
  n.py += vy * 0.75;
}

function stepFirstDegree(n: StarNode, peers: readonly StarNode[]): void {
  const L0 = Math.hypot(n.px, n.py) || 1;
  const pull = (L0 - n.targetDist) * 0.04;
  let fx = -(n.px / L0) * pull;
  let fy = -(n.py / L0) * pull;
  for (const m of peers) {
    if (m === n) continue;
    const ex = n.px - m.px;
    const ey = n.py - m.py;
    const reach = (n.r + m.r) * 3;
    const d2 = ex * ex + ey * ey;
    if (d2 === 0 || d2 >= reach * reach) continue;
    const L = Math.sqrt(d2);
    const k = 7000 / (d2 * L);
    fx += ex * k;
    fy += ey * k;
  }
  n.vx = (n.vx + fx) * 0.83;
  n.vy = (n.vy + fy) * 0.83;
  n.px += n.vx;
  n.py += n.vy;
}

export interface ViewSize {
  w: number;
  h: number;
}

/** Scale at which the whole network fits the view, between 0.05 and 1.6. */
export function fitScale(nodes: readonly StarNode[], view: ViewSize): number {
  let extent = 1;
  for (const n of nodes) extent = Math.max(extent, Math.hypot(n.px, n.py) + n.r);
  return Math.min(1.6, Math.max(0.05, ((Math.min(view.w, view.h) / 2) * 0.92) / extent));
}

export function makePulses(nodes: readonly StarNode[], rand: Rand): EdgePulse[] {
  if (nodes.length === 0) return [];
  return Array.from({ length: 12 }, () => ({
    nodeId: nodes[Math.floor(rand() * nodes.length)]!.id,
    t: rand(),
    speed: 0.003 + 0.004 * rand(),
  }));
}

export const warmUpSteps = 220;

/** Settles a freshly built list and stops it. */
export function warmUp(nodes: StarNode[]): void {
  for (let i = 0; i < warmUpSteps; i++) stepLayout(nodes, null);
  for (const n of nodes) {
    n.vx = 0;
    n.vy = 0;
  }
}
