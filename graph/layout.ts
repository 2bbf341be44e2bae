// Small force layout: first-degree nodes settle on their closeness ring, sample nodes hang on
// springs under their parents. Nodes of different degrees never push each other.
import { RepulsionGroup } from './repulsion';
import type { Rand, StarNode } from './types';

export interface EdgePulse {
  nodeId: string;
  t: number;
  speed: number;
}

const springRest = (degree: number) => 110 + 80 * degree;

// First-degree nodes push within 3 × the sum of radii, sample nodes within 6 ×.
const makeGroup = (degree: number, count: number) =>
  degree >= 2 ? new RepulsionGroup(count, 6, 4000) : new RepulsionGroup(count, 3, 7000);

function groupByDegree(nodes: readonly StarNode[]): { groups: Map<number, RepulsionGroup>; slot: Int32Array } {
  const counts = new Map<number, number>();
  for (const n of nodes) counts.set(n.degree, (counts.get(n.degree) ?? 0) + 1);
  const groups = new Map<number, RepulsionGroup>();
  for (const [degree, count] of counts) groups.set(degree, makeGroup(degree, count));
  const fill = new Map<number, number>();
  const slot = new Int32Array(nodes.length);
  nodes.forEach((n, i) => {
    const k = fill.get(n.degree) ?? 0;
    fill.set(n.degree, k + 1);
    const g = groups.get(n.degree)!;
    g.xs[k] = n.px;
    g.ys[k] = n.py;
    g.rs[k] = n.r;
    slot[i] = k;
  });
  return { groups, slot };
}

/**
 * One step, in place and in list order: a node visited later already sees the moves made
 * earlier in the same step. The pinned node stays put but still pushes the others.
 */
export function stepLayout(nodes: StarNode[], pinnedId: string | null): void {
  const byId = new Map<string, StarNode>();
  for (const n of nodes) byId.set(n.id, n);
  const { groups, slot } = groupByDegree(nodes);
  nodes.forEach((n, i) => {
    if (n.id === pinnedId) return;
    const g = groups.get(n.degree)!;
    const k = slot[i]!;
    if (n.degree >= 2) stepSample(n, n.parentId ? byId.get(n.parentId) : undefined, g, k);
    else stepFirstDegree(n, g, k);
    g.move(k, n.px, n.py);
    n.vx *= 0.84;
    n.vy *= 0.84;
  });
}

function stepSample(n: StarNode, parent: StarNode | undefined, peers: RepulsionGroup, self: number): void {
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
  [n.vx, n.vy] = peers.addForce(self, vx, vy);
  n.px += n.vx * 0.75;
  n.py += n.vy * 0.75;
}

function stepFirstDegree(n: StarNode, peers: RepulsionGroup, self: number): void {
  const L = Math.hypot(n.px, n.py) || 1;
  const [fx, fy] = peers.addForce(self, -(n.px / L) * (L - n.targetDist) * 0.04, -(n.py / L) * (L - n.targetDist) * 0.04);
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
