import { describe, expect, it } from 'vitest';
import {
  fitScale,
  makePulses,
  progressiveWarmUpFrom,
  ProgressiveWarmUp,
  settleSliceMs,
  stepLayout,
  warmUp,
  warmUpSteps,
} from './layout';
import { continueSettling, createMapState, installNodes } from './mapState';
import { LayoutBuffers } from './layoutBuffers';
import { buildStarNodes } from './network';
import { contact } from '../test/fixtures';
import { seededRandom } from './harness/fixture';
import type { StarNode } from './types';

function node(id: string, degree: number, px: number, py: number, extra: Partial<StarNode> = {}): StarNode {
  return {
    id,
    name: id,
    avatar: '',
    degree,
    parentId: null,
    contact: null,
    px,
    py,
    vx: 0,
    vy: 0,
    r: 12,
    targetDist: Math.hypot(px, py),
    ds: 50,
    days: 0,
    interactions: 0,
    freqScore: 0,
    trend: 'flat',
    rank: 0,
    ...extra,
  };
}

/** The layout rules written out plainly, one pair at a time, as an oracle. */
function referenceStep(nodes: StarNode[], pinned: string | null): void {
  const len = (x: number, y: number) => Math.hypot(x, y) || 1;
  const dist = (x: number, y: number) => Math.sqrt(x * x + y * y);
  // Pairs closer than half their summed radii push as if they were that far apart.
  const push = (strength: number, L: number, radii: number) => strength / Math.max(L, radii / 2) ** 2;
  for (const n of nodes) {
    if (n.id === pinned) continue;
    if (n.degree >= 2) {
      const parent = nodes.find((p) => p.id === n.parentId);
      if (parent) {
        const dx = n.px - parent.px,
          dy = n.py - parent.py,
          L = len(dx, dy);
        const f = (L - (110 + 80 * n.degree)) * 0.022;
        n.vx -= (dx / L) * f;
        n.vy -= (dy / L) * f;
      }
      for (const m of nodes) {
        if (m === n || m.degree !== n.degree) continue;
        const ex = n.px - m.px,
          ey = n.py - m.py,
          L = dist(ex, ey);
        if (L > 0 && L < (n.r + m.r) * 6) {
          n.vx += (ex / L) * push(4000, L, n.r + m.r);
          n.vy += (ey / L) * push(4000, L, n.r + m.r);
        }
      }
      n.px += n.vx * 0.75;
      n.py += n.vy * 0.75;
    } else {
      const L = len(n.px, n.py);
      let fx = -(n.px / L) * (L - n.targetDist) * 0.04;
      let fy = -(n.py / L) * (L - n.targetDist) * 0.04;
      for (const m of nodes) {
        if (m === n || m.degree !== 1) continue;
        const ex = n.px - m.px,
          ey = n.py - m.py,
          L2 = dist(ex, ey);
        if (L2 > 0 && L2 < (n.r + m.r) * 3) {
          fx += (ex / L2) * push(7000, L2, n.r + m.r);
          fy += (ey / L2) * push(7000, L2, n.r + m.r);
        }
      }
      n.vx = (n.vx + fx) * 0.83;
      n.vy = (n.vy + fy) * 0.83;
      n.px += n.vx;
      n.py += n.vy;
    }
    n.vx *= 0.84;
    n.vy *= 0.84;
  }
}

const network = (seed: number, contacts = 60) =>
  buildStarNodes(
    Array.from({ length: contacts }, (_, i) => contact({ id: `c${i}`, strength: 20 + i, interaction_count: i % 41 })),
    6,
    [],
    seededRandom(seed),
    Date.parse('2026-01-01T00:00:00Z'),
  );

describe('stepLayout', () => {
  it.each([
    [null, 60],
    ['c3', 60],
    ['d2_c0_1', 60],
    [null, 150],
  ] as const)('matches the plain pairwise rules step by step (pinned %s, %i contacts)', (pinned, contacts) => {
    const fast = network(4, contacts);
    const plain = structuredClone(fast);
    for (let i = 0; i < 220; i++) {
      stepLayout(fast, pinned);
      referenceStep(plain, pinned);
    }
    expect(fast.map((n) => [n.px, n.py, n.vx, n.vy])).toEqual(plain.map((n) => [n.px, n.py, n.vx, n.vy]));
  });

  it.each([
    [null, 300, 4],
    ['c7', 300, 4],
    [null, 1000, 9],
  ] as const)(
    'finds the same peers through the grid as the plain scan (pinned %s, %i contacts)',
    (pinned, contacts, seed) => {
      // Only the order of summing differs, so the two agree to rounding over a few steps.
      const gridded = network(seed, contacts);
      const plain = structuredClone(gridded);
      for (let i = 0; i < 3; i++) {
        stepLayout(gridded, pinned);
        referenceStep(plain, pinned);
      }
      gridded.forEach((n, i) => {
        expect(n.px).toBeCloseTo(plain[i]!.px, 6);
        expect(n.py).toBeCloseTo(plain[i]!.py, 6);
      });
    },
  );

  it('gives the grid and the scan the same step on a crowd with coincident nodes', () => {
    const crowd = Array.from({ length: 400 }, (_, i) =>
      node(`n${i}`, 1, 150 + (i % 20) * 3, Math.floor(i / 20) * 3, { r: 12 + (i % 16) }),
    );
    crowd.push(node('twin', 1, 150, 0));
    const viaGrid = new LayoutBuffers(crowd, { useGrid: true });
    const viaScan = new LayoutBuffers(crowd, { useGrid: false });
    viaGrid.step();
    viaScan.step();
    const a = structuredClone(crowd);
    const b = structuredClone(crowd);
    viaGrid.writeBack(a);
    viaScan.writeBack(b);
    a.forEach((n, i) => expect(n.px).toBeCloseTo(b[i]!.px, 9));
  });

  it('keeps its buffers across drag steps but follows the dragged node', () => {
    const nodes = network(3, 40);
    const plain = structuredClone(nodes);
    for (let i = 0; i < 5; i++) {
      // The pointer moves the pinned node between steps.
      nodes[2]!.px += 7;
      plain[2]!.px += 7;
      stepLayout(nodes, 'c2');
      referenceStep(plain, 'c2');
    }
    expect(nodes.map((n) => [n.px, n.py])).toEqual(plain.map((n) => [n.px, n.py]));
  });

  it('keeps the pinned node still while its neighbours give way', () => {
    const a = node('a', 1, 100, 0);
    const b = node('b', 1, 110, 0);
    stepLayout([a, b], 'a');
    expect(a).toMatchObject({ px: 100, py: 0, vx: 0, vy: 0 });
    expect(b.px).toBeGreaterThan(110);
  });

  it('lets nodes of different degrees pass through each other', () => {
    const alone = node('a', 1, 100, 0, { targetDist: 120 });
    const together = structuredClone(alone);
    stepLayout([alone], null);
    stepLayout([together, node('s', 2, 101, 0)], null);
    expect(together.px).toBe(alone.px);
  });

  it('does not push apart two nodes at the same place', () => {
    const a = node('a', 1, 100, 0);
    const b = node('b', 1, 100, 0);
    stepLayout([a, b], null);
    expect([a.px, a.py, b.px, b.py]).toEqual([100, 0, 100, 0]);
  });

  it('sees earlier moves of the same step', () => {
    const a = node('a', 1, 100, 0, { targetDist: 160 });
    const b = node('b', 1, 160, 0);
    const bAlone = structuredClone(b);
    stepLayout([a, b], null);
    stepLayout([node('a', 1, 100, 0, { targetDist: 160 }), bAlone].reverse(), null);
    expect(b.px).not.toBe(bAlone.px);
  });
});

describe('large filtered categories', () => {
  // Crowded rings used to throw near-coincident nodes thousands of units out, and the fit fell
  // to its floor. Every member must stay near the rings and the fit well above the floor.
  it.each([
    [330, 1],
    [330, 2],
    [390, 1],
    [390, 2],
    [390, 3],
    [1000, 1],
    [1000, 2],
  ] as const)(
    'stays bounded with %i members (seed %i)',
    (members, seed) => {
      const rand = seededRandom(seed);
      const contacts = Array.from({ length: members }, (_, i) =>
        contact({
          id: `m${seed}-${i}-${Math.floor(rand() * 1e9)}`,
          strength: Math.floor(rand() * 100),
          interaction_count: Math.floor(rand() * 50),
        }),
      );
      const nodes = buildStarNodes(contacts, 1, [], seededRandom(seed), Date.parse('2026-01-01T00:00:00Z'));
      warmUp(nodes);
      const extent = Math.max(...nodes.map((n) => Math.hypot(n.px, n.py)));
      expect(nodes.every((n) => Number.isFinite(n.px) && Number.isFinite(n.py))).toBe(true);
      expect(extent).toBeLessThan(800);
      expect(fitScale(nodes, { w: 1280, h: 820 })).toBeGreaterThan(0.4);
    },
    60_000,
  );
});

describe('warm-up, fit and pulses', () => {
  it('settles exactly as 220 plain steps would, then stops', () => {
    const fast = network(6, 120);
    const plain = structuredClone(fast);
    warmUp(fast);
    for (let i = 0; i < 220; i++) referenceStep(plain, null);
    expect(fast.map((n) => [n.px, n.py])).toEqual(plain.map((n) => [n.px, n.py]));
  });

  it('comes to rest after the warm-up', () => {
    const nodes = network(2);
    warmUp(nodes);
    expect(nodes.every((n) => n.vx === 0 && n.vy === 0)).toBe(true);
  });

  it.each([
    ['an empty map', [], 800, 600, 1.6],
    ['a small network in a tall view', [node('a', 1, 300, 0, { r: 20 })], 800, 2000, (400 * 0.92) / 320],
    // The lowest name must stay above the toolbar: 72 px of the half height are kept clear.
    ['a small network above the toolbar', [node('a', 1, 300, 0, { r: 20 })], 800, 600, (300 - 72) / (320 + 17)],
    ['a low view', [node('a', 1, 300, 0, { r: 20 })], 800, 200, 50 / 337],
    ['a huge network', [node('a', 1, 1e6, 0)], 800, 600, 0.05],
    ['a tiny network', [node('a', 1, 1, 0, { r: 1 })], 800, 600, 1.6],
  ] as const)('fits %s', (_label, nodes, w, h, expected) => {
    expect(fitScale(nodes as unknown as StarNode[], { w, h })).toBeCloseTo(expected, 10);
  });

  it('makes 12 pulses on existing nodes, none without nodes', () => {
    const nodes = network(1);
    const pulses = makePulses(nodes, seededRandom(5));
    expect(pulses).toHaveLength(12);
    const ids = new Set(nodes.map((n) => n.id));
    for (const p of pulses) {
      expect(ids.has(p.nodeId)).toBe(true);
      expect(p.speed).toBeGreaterThanOrEqual(0.003);
      expect(p.speed).toBeLessThan(0.007);
    }
    expect(makePulses([], seededRandom(5))).toEqual([]);
  });
});

describe('progressive warm-up of a large category', () => {
  const membersOf = (count: number, seed: number) => {
    const rand = seededRandom(seed);
    const contacts = Array.from({ length: count }, (_, i) =>
      contact({
        id: `big-${i}-${Math.floor(rand() * 1e9)}`,
        strength: Math.floor(rand() * 100),
        interaction_count: i % 40,
      }),
    );
    return () => buildStarNodes(contacts, 1, [], seededRandom(seed), Date.parse('2026-01-01T00:00:00Z'));
  };

  it('ends exactly where the one-piece warm-up ends, one slice at a time', () => {
    const build = membersOf(300, 8);
    const whole = build();
    warmUp(whole);
    const sliced = build();
    const settling = new ProgressiveWarmUp(sliced);
    // A budget of 0 ms runs exactly one step per slice.
    for (let i = 0; i < warmUpSteps - 1; i++) expect(settling.advance(0)).toBe(false);
    expect(settling.advance(0)).toBe(true);
    expect(sliced.map((n) => [n.px, n.py, n.vx, n.vy])).toEqual(whole.map((n) => [n.px, n.py, n.vx, n.vy]));
  });

  it('gives each frame a slice about as long as the rest of the last frame, within its bounds', () => {
    let now = 0;
    // Each reading of the clock moves it on 1 ms, so a slice of n ms runs about n steps.
    const clock = () => ++now;
    const settling = new ProgressiveWarmUp(membersOf(60, 5)());
    const stepsOfSlice = (frameRestMs: number) => {
      now += frameRestMs;
      const before = settling.steps;
      settling.advanceFrameSlice(clock);
      return settling.steps - before;
    };
    const slices = [0, 150, 3, 40].map(stepsOfSlice);
    const expected = [settleSliceMs.least, settleSliceMs.most, settleSliceMs.least, 40];
    slices.forEach((steps, i) => expect(Math.abs(steps - expected[i]!)).toBeLessThanOrEqual(2));
  });

  it('settles a list of thousands over frames, keeping the camera until it fits at the end', () => {
    const state = createMapState(seededRandom(1));
    installNodes(state, membersOf(progressiveWarmUpFrom, 3)(), seededRandom(2));
    expect(state.settling).not.toBeNull();
    state.camera.s = 7;
    (state.settling as ProgressiveWarmUp).advance(0);
    continueSettling(state);
    expect(state.camera.s).toBe(7);
    (state.settling as ProgressiveWarmUp).advance(Number.POSITIVE_INFINITY);
    continueSettling(state);
    expect(state.settling).toBeNull();
    expect(state.nodes.every((n) => n.vx === 0 && n.vy === 0)).toBe(true);
    expect(state.camera.s).toBeCloseTo(fitScale(state.nodes, state), 12);
  }, 120_000);
});
