import { describe, expect, it } from 'vitest';
import { draw } from './draw';
import { detailFromCount, namedRanks, nodeDetail, type NodeDetail } from './levelOfDetail';
import { createMapState, installNodes } from './mapState';
import { buildStarNodes } from './network';
import { seededRandom } from './harness/fixture';
import { contact } from '../test/fixtures';

const whole: NodeDetail = { dot: false, glow: true, texts: true };
const dot: NodeDetail = { dot: true, glow: false, texts: false };

describe('nodeDetail', () => {
  it.each<[string, number, number, number, boolean, NodeDetail, boolean?]>([
    ['a small map draws a tiny node whole', detailFromCount - 1, 1, 900, false, whole],
    ['a large map draws a tiny node as a dot', detailFromCount, 2.9, 0, false, dot],
    ['a large map draws a hovered tiny node whole', 50_000, 1, 900, true, whole],
    [
      'a large map gives a small node its body but no glow, and a name only when strong',
      5000,
      4,
      namedRanks - 1,
      false,
      { dot: false, glow: false, texts: true },
    ],
    ['a weak small node goes unnamed', 5000, 4, namedRanks, false, { dot: false, glow: false, texts: false }],
    ['a weak node of glow size is still unnamed', 5000, 8, 900, false, { dot: false, glow: true, texts: false }],
    ['a node zoomed in close is drawn whole whatever its rank', 5000, 14, 900, false, whole],
    ['a settling large map draws a weak node as a speck whatever its size', 5000, 20, namedRanks, false, dot, true],
    ['a settling large map still draws its strongest whole', 5000, 20, namedRanks - 1, false, whole, true],
    ['a settling large map draws a hovered weak node whole', 5000, 20, 900, true, whole, true],
    ['a settling small map draws every node whole', detailFromCount - 1, 20, 900, false, whole, true],
  ])('%s', (_what, count, radiusPx, rank, emphasised, expected, settling = false) => {
    expect(nodeDetail(count, radiusPx, rank, emphasised, settling)).toEqual(expected);
  });
});

/** A 2D context that draws nothing and counts the texts and squares drawn. */
function countingContext() {
  const seen = { texts: 0, squares: 0, edgeGradients: 0 };
  const gradient = { addColorStop() {} };
  const target: Record<string, unknown> = {
    fillText: () => seen.texts++,
    fillRect: () => seen.squares++,
    measureText: (t: string) => ({ width: t.length * 7 }),
    createRadialGradient: () => gradient,
    createLinearGradient: () => {
      seen.edgeGradients++;
      return gradient;
    },
  };
  const ctx = new Proxy(target, {
    get: (obj, key: string) => (key in obj ? obj[key] : () => undefined),
    set: (obj, key: string, value) => {
      obj[key] = value;
      return true;
    },
  });
  return { ctx: ctx as unknown as CanvasRenderingContext2D, seen };
}

describe('a large map by level of detail', () => {
  it('draws dots far out and names close in, where a small map names its categorised nodes at any zoom', () => {
    const mapOf = (count: number) => {
      const state = createMapState(seededRandom(1));
      const contacts = Array.from({ length: count }, (_, i) =>
        contact({ id: `c${i}`, name: `人${i}`, strength: 99 - (i % 90), category_id: 'k' }),
      );
      installNodes(state, buildStarNodes(contacts, 1, [], seededRandom(2), Date.parse('2026-03-01T00:00:00Z')));
      state.settling = null;
      state.mode = 'static';
      state.w = 1280;
      state.h = 820;
      return state;
    };
    const large = mapOf(detailFromCount + 500);
    const frame = (s: number, state = large) => {
      state.camera = { x: 0, y: 0, s };
      const { ctx, seen } = countingContext();
      draw(state, ctx);
      return seen;
    };
    const far = frame(0.02);
    expect(far.squares).toBeGreaterThan(detailFromCount);
    // The edges of dots are plain lines; close in, each edge has its gradient again.
    expect(far.edgeGradients).toBe(0);
    // The centre's "我", three ring labels and the zoom read-out; no node names.
    expect(far.texts).toBe(5);
    const near = frame(3);
    expect(near.squares).toBe(1 + 1); // the sky and the vignette's fallback fill, no dots
    expect(near.texts).toBeGreaterThan(5);
    expect(near.edgeGradients).toBeGreaterThan(0);

    const small = mapOf(300);
    expect(frame(0.02, small).texts).toBeGreaterThan(300);

    // While it settles, only the strongest are drawn whole with their edges; the rest are specks.
    const still = frame(1);
    large.settling = { advanceFrameSlice: () => false, stop: () => undefined, steps: 0 };
    const settling = frame(1);
    large.settling = null;
    expect(still.edgeGradients).toBeGreaterThan(detailFromCount);
    expect(settling.edgeGradients).toBeGreaterThan(0);
    expect(settling.edgeGradients).toBeLessThanOrEqual(namedRanks);
    expect(settling.squares).toBeGreaterThanOrEqual(detailFromCount + 500 - namedRanks);
    expect(still.squares).toBe(1 + 1);
  });
});
