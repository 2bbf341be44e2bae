// Positions of one degree's nodes in flat arrays, kept current as the layout step moves them,
// so the quadratic repulsion scan reads numbers rather than node objects.

export class RepulsionGroup {
  readonly xs: Float64Array;
  readonly ys: Float64Array;
  readonly rs: Float64Array;
  /** The force after the last `addForce`; fields rather than a returned pair, so nothing is allocated. */
  fx = 0;
  fy = 0;

  constructor(count: number, private readonly reachFactor: number, private readonly strength: number) {
    this.xs = new Float64Array(count);
    this.ys = new Float64Array(count);
    this.rs = new Float64Array(count);
  }

  /** Records that node `i` moved. */
  move(i: number, x: number, y: number): void {
    this.xs[i] = x;
    this.ys[i] = y;
  }

  /**
   * Adds e / L × strength / L² for each peer closer than reachFactor × (r + r') to (fx, fy), in
   * list order, and leaves the sum in `this.fx`, `this.fy`; a coincident peer has no direction
   * and adds nothing.
   */
  addForce(self: number, fx: number, fy: number): void {
    const { xs, ys, rs, reachFactor, strength } = this;
    const x = xs[self]!;
    const y = ys[self]!;
    const r = rs[self]!;
    const n = xs.length;
    for (let j = 0; j < n; j++) {
      const ex = x - xs[j]!;
      const ey = y - ys[j]!;
      const d2 = ex * ex + ey * ey;
      const reach = (r + rs[j]!) * reachFactor;
      // A cheap squared test first (slightly generous), then the exact one on the length.
      // Distance 0 (the node itself, or a peer on the same spot) gives no direction.
      if (d2 > reach * reach * 1.000001 || d2 === 0) continue;
      const L = Math.sqrt(d2);
      if (L >= reach) continue;
      fx += ((ex / L) * strength) / (L * L);
      fy += ((ey / L) * strength) / (L * L);
    }
    this.fx = fx;
    this.fy = fy;
  }
}
