// Positions of one degree's nodes in flat arrays, kept current as the layout step moves them,
// so the repulsion scan reads numbers rather than node objects. Repulsion only reaches a few
// radii, so a large group finds its near peers through a grid of buckets instead of scanning
// every pair; small groups keep the plain scan, which is faster there and sums in list order.

/** From this many nodes on, the bucket grid beats the all-pairs scan. */
export const gridFromCount = 160;

/**
 * Repulsion grows as 1 / L², so two nodes that land almost on one spot would throw each other
 * thousands of units away. Distances below this share of the pair's summed radii count as this
 * share: such pairs are pushed apart firmly but never flung.
 */
export const closestShareOfRadii = 0.5;

export interface RepulsionOptions {
  /** Overrides the size rule; tests use it to compare both ways of finding peers. */
  useGrid?: boolean;
}

export class RepulsionGroup {
  readonly xs: Float64Array;
  readonly ys: Float64Array;
  readonly rs: Float64Array;
  /** The force after the last `addForce`; fields rather than a returned pair, so nothing is allocated. */
  fx = 0;
  fy = 0;
  private grid: PeerGrid | null = null;
  private readonly wantsGrid: boolean;

  constructor(
    count: number,
    private readonly reachFactor: number,
    private readonly strength: number,
    options: RepulsionOptions = {},
  ) {
    this.xs = new Float64Array(count);
    this.ys = new Float64Array(count);
    this.rs = new Float64Array(count);
    this.wantsGrid = options.useGrid ?? count >= gridFromCount;
  }

  /** Call once every slot is filled (radii are fixed from then on); builds the grid when used. */
  seal(): void {
    if (!this.wantsGrid || this.xs.length === 0) return;
    let maxR = 0;
    for (let i = 0; i < this.rs.length; i++) maxR = Math.max(maxR, this.rs[i]!);
    this.grid = new PeerGrid(this.xs.length, Math.max(1, 2 * maxR * this.reachFactor));
    for (let i = 0; i < this.xs.length; i++) this.grid.place(i, this.xs[i]!, this.ys[i]!);
  }

  /** Records that node `i` moved. */
  move(i: number, x: number, y: number): void {
    this.xs[i] = x;
    this.ys[i] = y;
    this.grid?.place(i, x, y);
  }

  /**
   * Adds e / L × strength / L² for each peer closer than reachFactor × (r + r') to (fx, fy) and
   * leaves the sum in `this.fx`, `this.fy`; a coincident peer has no direction and adds nothing.
   */
  addForce(self: number, fx: number, fy: number): void {
    this.fx = fx;
    this.fy = fy;
    if (this.grid) this.grid.visitNear(self, this.xs[self]!, this.ys[self]!, this.addPeer);
    else for (let j = 0; j < this.xs.length; j++) this.addPeer(self, j);
  }

  private readonly addPeer = (self: number, j: number): void => {
    const { xs, ys, rs, reachFactor, strength } = this;
    const ex = xs[self]! - xs[j]!;
    const ey = ys[self]! - ys[j]!;
    const d2 = ex * ex + ey * ey;
    const radii = rs[self]! + rs[j]!;
    const reach = radii * reachFactor;
    // A cheap squared test first (slightly generous), then the exact one on the length.
    // Distance 0 (the node itself, or a peer on the same spot) gives no direction.
    if (d2 > reach * reach * 1.000001 || d2 === 0) return;
    const L = Math.sqrt(d2);
    if (L >= reach) return;
    const closest = radii * closestShareOfRadii;
    const push = L < closest ? strength / (closest * closest) : strength / (L * L);
    this.fx += (ex / L) * push;
    this.fy += (ey / L) * push;
  };
}

/**
 * Buckets of square cells as wide as the longest reach, hashed into a table, so a node's peers
 * within reach all lie in the 3 × 3 cells around it. Each node sits on one doubly linked chain.
 */
class PeerGrid {
  private readonly head: Int32Array;
  private readonly next: Int32Array;
  private readonly prev: Int32Array;
  private readonly bucketOf: Int32Array;
  private readonly cellX: Float64Array;
  private readonly cellY: Float64Array;
  private readonly mask: number;

  constructor(
    count: number,
    private readonly cellSize: number,
  ) {
    let size = 16;
    while (size < count * 2) size *= 2;
    this.mask = size - 1;
    this.head = new Int32Array(size).fill(-1);
    this.next = new Int32Array(count).fill(-1);
    this.prev = new Int32Array(count).fill(-1);
    this.bucketOf = new Int32Array(count).fill(-1);
    this.cellX = new Float64Array(count);
    this.cellY = new Float64Array(count);
  }

  private bucket(cx: number, cy: number): number {
    return (Math.imul(cx | 0, 73856093) ^ Math.imul(cy | 0, 19349663)) & this.mask;
  }

  place(i: number, x: number, y: number): void {
    const cx = Math.floor(x / this.cellSize);
    const cy = Math.floor(y / this.cellSize);
    const b = this.bucket(cx, cy);
    this.cellX[i] = cx;
    this.cellY[i] = cy;
    if (this.bucketOf[i] === b) return;
    this.unlink(i);
    this.bucketOf[i] = b;
    this.prev[i] = -1;
    this.next[i] = this.head[b]!;
    if (this.head[b]! >= 0) this.prev[this.head[b]!] = i;
    this.head[b] = i;
  }

  private unlink(i: number): void {
    const b = this.bucketOf[i]!;
    if (b < 0) return;
    const p = this.prev[i]!;
    const n = this.next[i]!;
    if (p >= 0) this.next[p] = n;
    else this.head[b] = n;
    if (n >= 0) this.prev[n] = p;
  }

  /** Calls visit(self, j) for every node j in the 3 × 3 cells around (x, y), each once. */
  visitNear(self: number, x: number, y: number, visit: (self: number, j: number) => void): void {
    const cx = Math.floor(x / this.cellSize);
    const cy = Math.floor(y / this.cellSize);
    for (let dy = -1; dy <= 1; dy++) {
      for (let dx = -1; dx <= 1; dx++) {
        const qx = cx + dx;
        const qy = cy + dy;
        // Several cells may share a bucket: only the members of the asked cell count.
        for (let j = this.head[this.bucket(qx, qy)]!; j >= 0; j = this.next[j]!) {
          if (this.cellX[j] === qx && this.cellY[j] === qy) visit(self, j);
        }
      }
    }
  }
}
