// The layout's working copy of a node list: positions and velocities in flat arrays, each node's
// parent and repulsion group resolved once, so that a run of steps allocates nothing.
import { RepulsionGroup, type RepulsionOptions } from './repulsion';
import type { StarNode } from './types';

// First-degree nodes push within 3 × the sum of radii, sample nodes within 6 ×.
const makeGroup = (degree: number, count: number, options: RepulsionOptions) =>
  degree >= 2 ? new RepulsionGroup(count, 6, 4000, options) : new RepulsionGroup(count, 3, 7000, options);

/** What the layout reads of a node: enough to settle a list away from the window (a worker). */
export type LayoutNode = Pick<StarNode, 'id' | 'px' | 'py' | 'vx' | 'vy' | 'r' | 'targetDist' | 'degree' | 'parentId'>;

export function layoutNodesOf(nodes: readonly StarNode[]): LayoutNode[] {
  return nodes.map(({ id, px, py, vx, vy, r, targetDist, degree, parentId }) => ({
    id,
    px,
    py,
    vx,
    vy,
    r,
    targetDist,
    degree,
    parentId,
  }));
}

export class LayoutBuffers {
  private readonly px: Float64Array;
  private readonly py: Float64Array;
  private readonly vx: Float64Array;
  private readonly vy: Float64Array;
  private readonly targetDist: Float64Array;
  private readonly degree: Int32Array;
  /** Index of the parent in the list, -1 for none. */
  private readonly parent: Int32Array;
  private readonly slot: Int32Array;
  private readonly groupOf: RepulsionGroup[];
  private readonly source: readonly LayoutNode[];

  constructor(nodes: readonly LayoutNode[], options: RepulsionOptions = {}) {
    this.source = nodes.slice();
    const n = nodes.length;
    this.px = new Float64Array(n);
    this.py = new Float64Array(n);
    this.vx = new Float64Array(n);
    this.vy = new Float64Array(n);
    this.targetDist = new Float64Array(n);
    this.degree = new Int32Array(n);
    this.parent = new Int32Array(n);
    this.slot = new Int32Array(n);

    const indexById = new Map<string, number>();
    nodes.forEach((node, i) => indexById.set(node.id, i));
    const counts = new Map<number, number>();
    for (const node of nodes) counts.set(node.degree, (counts.get(node.degree) ?? 0) + 1);
    const byDegree = new Map<number, RepulsionGroup>();
    for (const [degree, count] of counts) byDegree.set(degree, makeGroup(degree, count, options));
    const filled = new Map<number, number>();

    this.groupOf = nodes.map((node, i) => {
      this.px[i] = node.px;
      this.py[i] = node.py;
      this.vx[i] = node.vx;
      this.vy[i] = node.vy;
      this.targetDist[i] = node.targetDist;
      this.degree[i] = node.degree;
      this.parent[i] = node.degree >= 2 && node.parentId ? (indexById.get(node.parentId) ?? -1) : -1;
      const group = byDegree.get(node.degree)!;
      const k = filled.get(node.degree) ?? 0;
      filled.set(node.degree, k + 1);
      group.xs[k] = node.px;
      group.ys[k] = node.py;
      group.rs[k] = node.r;
      this.slot[i] = k;
      return group;
    });
    for (const group of byDegree.values()) group.seal();
  }

  /** Whether these buffers were made for exactly this list of nodes. */
  holds(nodes: readonly StarNode[]): boolean {
    const own = this.source;
    if (own.length !== nodes.length) return false;
    for (let i = 0; i < own.length; i++) if (own[i] !== nodes[i]) return false;
    return true;
  }

  /** Takes the nodes' current positions and velocities again (a drag moves a node between steps). */
  reload(nodes: readonly StarNode[]): void {
    const { px, py, vx, vy, slot, groupOf } = this;
    for (let i = 0; i < nodes.length; i++) {
      const node = nodes[i]!;
      px[i] = node.px;
      py[i] = node.py;
      vx[i] = node.vx;
      vy[i] = node.vy;
      groupOf[i]!.move(slot[i]!, node.px, node.py);
    }
  }

  /**
   * One step, in list order: a node visited later already sees the moves made earlier in the
   * same step. The pinned node (an index, -1 for none) stays put but still pushes the others.
   */
  step(pinned = -1): void {
    const { px, py, vx, vy, degree, parent, slot, groupOf, targetDist } = this;
    for (let i = 0; i < px.length; i++) {
      if (i === pinned) continue;
      const group = groupOf[i]!;
      const k = slot[i]!;
      const g = degree[i]!;
      if (g >= 2) {
        let fx = vx[i]!;
        let fy = vy[i]!;
        const p = parent[i]!;
        if (p >= 0) {
          const dx = px[i]! - px[p]!;
          const dy = py[i]! - py[p]!;
          const L = Math.hypot(dx, dy) || 1;
          const f = (L - (110 + 80 * g)) * 0.022;
          fx -= (dx / L) * f;
          fy -= (dy / L) * f;
        }
        group.addForce(k, fx, fy);
        vx[i] = group.fx;
        vy[i] = group.fy;
        px[i] = px[i]! + group.fx * 0.75;
        py[i] = py[i]! + group.fy * 0.75;
      } else {
        const x = px[i]!;
        const y = py[i]!;
        const L = Math.hypot(x, y) || 1;
        const pull = L - targetDist[i]!;
        group.addForce(k, -(x / L) * pull * 0.04, -(y / L) * pull * 0.04);
        const nvx = (vx[i]! + group.fx) * 0.83;
        const nvy = (vy[i]! + group.fy) * 0.83;
        vx[i] = nvx;
        vy[i] = nvy;
        px[i] = x + nvx;
        py[i] = y + nvy;
      }
      group.move(k, px[i]!, py[i]!);
      vx[i] = vx[i]! * 0.84;
      vy[i] = vy[i]! * 0.84;
    }
  }

  /** Copies of the positions, to send to the window. */
  positions(): { px: Float64Array; py: Float64Array } {
    return { px: this.px.slice(), py: this.py.slice() };
  }

  /** Copies positions and velocities back into the nodes. */
  writeBack(nodes: LayoutNode[]): void {
    nodes.forEach((node, i) => {
      node.px = this.px[i]!;
      node.py = this.py[i]!;
      node.vx = this.vx[i]!;
      node.vy = this.vy[i]!;
    });
  }
}
