// Small force layout: first-degree nodes settle on their closeness ring, sample nodes hang on
// springs under their parents. Nodes of different degrees never push each other.
import { LayoutBuffers } from './layoutBuffers';
import type { Rand, StarNode } from './types';

export interface EdgePulse {
  nodeId: string;
  t: number;
  speed: number;
}

// A drag runs one step per frame on the same list: its buffers are kept and only refreshed.
let lastBuffers: LayoutBuffers | null = null;

function buffersFor(nodes: readonly StarNode[]): LayoutBuffers {
  if (lastBuffers?.holds(nodes)) {
    lastBuffers.reload(nodes);
    return lastBuffers;
  }
  lastBuffers = new LayoutBuffers(nodes);
  return lastBuffers;
}

/**
 * One step, in place and in list order: a node visited later already sees the moves made
 * earlier in the same step. The pinned node stays put but still pushes the others.
 */
export function stepLayout(nodes: StarNode[], pinnedId: string | null): void {
  const buffers = buffersFor(nodes);
  buffers.step(pinnedId === null ? -1 : nodes.findIndex((n) => n.id === pinnedId));
  buffers.writeBack(nodes);
}

export interface ViewSize {
  w: number;
  h: number;
}

/** Scale at which the whole network fits the view, between 0.05 and 1.6. */
/** Logical pixels kept clear at the bottom of the view for the toolbar (24 px up, about 40 px tall). */
export const toolbarClearance = 72;
/** How far a name hangs below its node, in map units: 4 of gap and a line of 9.5 px type. */
export const nameDrop = 17;

/**
 * The zoom at which every node fits the view, turned any way: within 92 % of the half view, and,
 * with the name under it, above the toolbar (the map is centred, so the top keeps the same room
 * for the search box).
 */
export function fitScale(nodes: readonly StarNode[], view: ViewSize): number {
  let extent = 1;
  for (const n of nodes) extent = Math.max(extent, Math.hypot(n.px, n.py) + n.r);
  const across = ((Math.min(view.w, view.h) / 2) * 0.92) / extent;
  const room = Math.max(view.h / 2 - toolbarClearance, view.h / 4);
  const down = room / (extent + nameDrop);
  return Math.min(1.6, Math.max(0.05, Math.min(across, down)));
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

function stop(nodes: StarNode[]): void {
  for (const n of nodes) {
    n.vx = 0;
    n.vy = 0;
  }
}

/** Settles a freshly built list and stops it. */
export function warmUp(nodes: StarNode[]): void {
  const buffers = new LayoutBuffers(nodes);
  for (let i = 0; i < warmUpSteps; i++) buffers.step();
  buffers.writeBack(nodes);
  stop(nodes);
}

/**
 * From this many nodes on (only a category filter shows so many; a page holds at most 328), the
 * warm-up is spread over frames: its 220 steps take about a second at 1 000 members, which would
 * freeze the window after the click.
 */
export const progressiveWarmUpFrom = 600;

/** Bounds of one frame's settling slice, ms. */
export const settleSliceMs = { least: 10, most: 100 };

/** The same warm-up as `warmUp`, run a slice at a time; the nodes show each slice's result. */
export class ProgressiveWarmUp {
  private readonly buffers: LayoutBuffers;
  private stepsDone = 0;
  private lastSliceEnd: number | null = null;

  constructor(private readonly nodes: StarNode[]) {
    this.buffers = new LayoutBuffers(nodes);
  }

  /** Runs steps until `budgetMs` has passed (at least one); true once all are done and the nodes stopped. */
  advance(budgetMs: number, clock: () => number = () => performance.now()): boolean {
    if (this.stepsDone >= warmUpSteps) return true;
    const end = clock() + budgetMs;
    do {
      this.buffers.step();
      this.stepsDone++;
    } while (this.stepsDone < warmUpSteps && clock() < end);
    this.buffers.writeBack(this.nodes);
    if (this.stepsDone < warmUpSteps) return false;
    stop(this.nodes);
    return true;
  }

  /**
   * One frame's slice, about as long as the rest of the last frame took (drawing and painting it),
   * within `settleSliceMs`. Where frames are dear, as in a software-rendered web view, a fixed
   * short slice stretched a large category's settling over many seconds; where they are cheap
   * this keeps the frame rate.
   */
  advanceFrameSlice(clock: () => number = () => performance.now()): boolean {
    const sinceLast = this.lastSliceEnd === null ? 0 : clock() - this.lastSliceEnd;
    const done = this.advance(Math.min(settleSliceMs.most, Math.max(settleSliceMs.least, sinceLast)), clock);
    this.lastSliceEnd = clock();
    return done;
  }

  /** Nothing runs between frames: dropping the object ends it. */
  stop(): void {}

  /** Steps run so far, of `warmUpSteps`. */
  get steps(): number {
    return this.stepsDone;
  }
}
