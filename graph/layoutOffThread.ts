// Settling a large node list in a worker: the window only draws the positions it sends, so a
// category of thousands keeps its frame rate and answers input while it comes to rest. Where no
// worker starts (tests, a failed load) the window settles it a slice per frame, as before.
import { ProgressiveWarmUp, warmUpSteps } from './layout';
import { LayoutBuffers, layoutNodesOf, type LayoutNode } from './layoutBuffers';
import type { StarNode } from './types';

/** A node list coming to rest over frames. */
export interface Settling {
  /** Shows the latest positions; true once the list is at rest. */
  advanceFrameSlice(): boolean;
  /** Abandons the settling (a new list replaced this one). */
  stop(): void;
  /** Steps run so far, of `warmUpSteps`. */
  readonly steps: number;
}

export interface SettleReply {
  steps: number;
  done: boolean;
  px: Float64Array;
  py: Float64Array;
}

/** How often the worker sends positions: a few times per frame of a map this large. */
const replyEveryMs = 30;

/**
 * The warm-up of `warmUp`, sending the positions every `replyEveryMs` and once more at the end
 * (the worker's side; a plain function so that it is tested without one).
 */
export function settleInSlices(
  nodes: readonly LayoutNode[],
  post: (reply: SettleReply) => void,
  clock: () => number = () => performance.now(),
): void {
  const buffers = new LayoutBuffers(nodes);
  let sent = clock();
  for (let steps = 1; steps <= warmUpSteps; steps++) {
    buffers.step();
    const done = steps === warmUpSteps;
    if (done || clock() - sent >= replyEveryMs) {
      post({ steps, done, ...buffers.positions() });
      sent = clock();
    }
  }
}

/** The part of a Worker the window uses. */
export interface LayoutWorker {
  onmessage: ((event: MessageEvent<SettleReply>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  postMessage(nodes: LayoutNode[]): void;
  terminate(): void;
}

export class WorkerWarmUp implements Settling {
  private latest: SettleReply | null = null;
  private fallback: ProgressiveWarmUp | null = null;
  private shown = 0;

  constructor(
    private readonly nodes: StarNode[],
    private readonly worker: LayoutWorker,
  ) {
    worker.onmessage = (event) => {
      this.latest = event.data;
    };
    // A worker that cannot load its script: the window settles the list itself.
    worker.onerror = (event) => {
      event.preventDefault();
      worker.terminate();
      this.fallback ??= new ProgressiveWarmUp(nodes);
    };
    worker.postMessage(layoutNodesOf(nodes));
  }

  advanceFrameSlice(): boolean {
    if (this.fallback) return this.fallback.advanceFrameSlice();
    const reply = this.latest;
    if (!reply) return false;
    this.latest = null;
    this.shown = reply.steps;
    this.nodes.forEach((node, i) => {
      node.px = reply.px[i]!;
      node.py = reply.py[i]!;
    });
    if (!reply.done) return false;
    for (const node of this.nodes) {
      node.vx = 0;
      node.vy = 0;
    }
    this.worker.terminate();
    return true;
  }

  stop(): void {
    this.worker.terminate();
  }

  get steps(): number {
    return this.fallback ? this.fallback.steps : this.shown;
  }
}

function startLayoutWorker(): LayoutWorker | null {
  if (typeof Worker === 'undefined') return null;
  try {
    return new Worker(new URL('./layoutWorker.ts', import.meta.url), { type: 'module' }) as unknown as LayoutWorker;
  } catch {
    return null;
  }
}

/** Settles `nodes` in a worker where one starts, else a slice per frame in the window. */
export function startSettling(nodes: StarNode[], makeWorker: () => LayoutWorker | null = startLayoutWorker): Settling {
  const worker = makeWorker();
  return worker ? new WorkerWarmUp(nodes, worker) : new ProgressiveWarmUp(nodes);
}
