import { describe, expect, it, vi } from 'vitest';
import { warmUp, warmUpSteps } from './layout';
import type { LayoutNode } from './layoutBuffers';
import { settleInSlices, startSettling, type LayoutWorker, type SettleReply } from './layoutOffThread';
import { buildStarNodes } from './network';
import { contact } from '../test/fixtures';
import { seededRandom } from './harness/fixture';

const members = (count: number) => {
  const rand = seededRandom(4);
  const contacts = Array.from({ length: count }, (_, i) =>
    contact({ id: `m-${i}`, strength: Math.floor(rand() * 100), interaction_count: i % 40 }),
  );
  return buildStarNodes(contacts, 1, [], seededRandom(9), Date.parse('2026-01-01T00:00:00Z'));
};

const restingPlace = (count: number) => {
  const nodes = members(count);
  warmUp(nodes);
  return nodes.map((n) => [n.px, n.py, n.vx, n.vy]);
};

/** A worker run in the test's own thread; its replies reach the window when the test says so. */
function fakeWorker(fails = false) {
  const replies: SettleReply[] = [];
  let clock = 0;
  const worker: LayoutWorker & { deliver(count: number): void; terminated: boolean } = {
    onmessage: null,
    onerror: null,
    terminated: false,
    postMessage(nodes: LayoutNode[]) {
      if (fails) return;
      // Each reading of the clock moves it on 10 ms: a reply every few steps.
      settleInSlices(
        nodes,
        (reply) => replies.push(reply),
        () => (clock += 10),
      );
    },
    terminate() {
      this.terminated = true;
    },
    deliver(count: number) {
      for (const data of replies.splice(0, count)) this.onmessage?.({ data } as MessageEvent<SettleReply>);
    },
  };
  return { worker, replies };
}

describe('settling a large list in a worker', () => {
  it('shows positions as they come and ends where the one-piece warm-up ends', () => {
    const nodes = members(80);
    const start = nodes.map((n) => [n.px, n.py]);
    const { worker, replies } = fakeWorker();
    const settling = startSettling(nodes, () => worker);
    expect(replies.length).toBeGreaterThan(10);
    expect(replies.at(-1)).toMatchObject({ steps: warmUpSteps, done: true });

    expect(settling.advanceFrameSlice()).toBe(false); // nothing arrived yet: the nodes stay
    expect(nodes.map((n) => [n.px, n.py])).toEqual(start);
    worker.deliver(3); // several replies within one frame: the latest is shown
    expect(settling.advanceFrameSlice()).toBe(false);
    expect(settling.steps).toBeGreaterThan(0);
    expect(settling.steps).toBeLessThan(warmUpSteps);
    expect(nodes.map((n) => [n.px, n.py])).not.toEqual(start);

    worker.deliver(Infinity);
    expect(settling.advanceFrameSlice()).toBe(true);
    expect(nodes.map((n) => [n.px, n.py, n.vx, n.vy])).toEqual(restingPlace(80));
    expect(worker.terminated).toBe(true);
  });

  it('settles in the window when the worker cannot load, and stops a worker it no longer needs', () => {
    const nodes = members(60);
    const { worker } = fakeWorker(true);
    const settling = startSettling(nodes, () => worker);
    const preventDefault = vi.fn();
    worker.onerror?.({ preventDefault } as unknown as ErrorEvent);
    expect(preventDefault).toHaveBeenCalled();
    let frames = 0;
    while (!settling.advanceFrameSlice()) frames++;
    expect(frames).toBeLessThan(warmUpSteps);
    expect(nodes.map((n) => [n.px, n.py, n.vx, n.vy])).toEqual(restingPlace(60));

    const other = fakeWorker();
    startSettling(members(60), () => other.worker).stop();
    expect(other.worker.terminated).toBe(true);
  });
});
