import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { draw, edgeLayer, edgeMarginCss, originLayer } from './draw';
import { setLayerSurfaceMaker } from './mapLayers';
import { createMapState, installNodes, type MapState } from './mapState';
import { buildStarNodes } from './network';
import { zoomAt } from './camera';
import type { Surface } from './spriteCache';
import { seededRandom } from './harness/fixture';
import { contact } from '../test/fixtures';

/** A 2D context that draws nothing and counts the pictures copied onto it. */
function countingContext() {
  const copies = { drawImage: 0 };
  const gradient = { addColorStop() {} };
  const target: Record<string, unknown> = {
    drawImage: () => copies.drawImage++,
    measureText: (t: string) => ({ width: t.length * 7 }),
    createRadialGradient: () => gradient,
    createLinearGradient: () => gradient,
  };
  const ctx = new Proxy(target, {
    get: (obj, key: string) => (key in obj ? obj[key] : () => undefined),
    set: (obj, key: string, value) => {
      obj[key] = value;
      return true;
    },
  });
  return { ctx: ctx as unknown as CanvasRenderingContext2D, copies };
}

const NOW = Date.parse('2026-03-01T00:00:00Z');

function mapOf(count: number, seed = 2): MapState {
  const state = createMapState(seededRandom(1));
  const contacts = Array.from({ length: count }, (_, i) =>
    contact({ id: `c${i}`, name: `人${i}`, strength: 99 - i, category_id: i % 3 === 0 ? 'k1' : null }),
  );
  installNodes(state, buildStarNodes(contacts, 2, [], seededRandom(seed), NOW), seededRandom(3));
  state.catColor = { k1: '#34c759' };
  state.mode = 'breathe';
  return state;
}

beforeEach(() =>
  setLayerSurfaceMaker(
    (width, height) => ({ width, height, getContext: () => countingContext().ctx }) as unknown as Surface,
  ),
);
afterEach(() => setLayerSurfaceMaker(null));

/** Draws `frames` frames of a map as the loop does, breathing advancing the clock. */
function frames(state: MapState, count: number) {
  const { ctx } = countingContext();
  for (let i = 0; i < count; i++) {
    state.time += 0.005;
    if (state.mode === 'rotate') state.angle += 0.00045;
    draw(state, ctx);
  }
}

describe('kept layers of the map', () => {
  it.each<[string, (s: MapState) => void, number, number]>([
    ['nothing but the breathing', () => {}, 0, 0],
    [
      'the view resized',
      (s) => {
        s.w += 40;
      },
      1,
      1,
    ],
    [
      'a pan',
      (s) => {
        s.camera.x += 12;
      },
      1,
      1,
    ],
    [
      'a pan of two pixels, which the edge picture follows',
      (s) => {
        s.camera.x += 2;
      },
      1,
      0,
    ],
    [
      'a zoom',
      (s) => {
        s.camera.s *= 1.1;
      },
      1,
      1,
    ],
    [
      'a new pixel ratio',
      (s) => {
        s.dpr = 2;
      },
      1,
      1,
    ],
    [
      'new data: another node list',
      (s) => {
        const camera = { ...s.camera };
        installNodes(s, mapOf(30, 7).nodes, seededRandom(4));
        // A rebuild fits the camera again; held here, so that only the data changes.
        s.camera = camera;
      },
      0,
      1,
    ],
    [
      'a node moved by a drag',
      (s) => {
        s.nodes[3]!.px += 5;
      },
      0,
      1,
    ],
    [
      'a category recoloured',
      (s) => {
        s.catColor = { k1: '#e0504f' };
      },
      0,
      1,
    ],
    [
      'a category filter',
      (s) => {
        s.categoryFilter = 'k1';
      },
      0,
      1,
    ],
    [
      'a node hovered',
      (s) => {
        s.hoveredId = s.nodes[0]!.id;
      },
      0,
      1,
    ],
  ])('after %s, paints again exactly the layers that show it', (_what, change, origin, edges) => {
    const state = mapOf(30);
    frames(state, 3);
    const before = { origin: originLayer.paints, edges: edgeLayer.paints };
    change(state);
    frames(state, 5);
    expect(originLayer.paints - before.origin).toBe(origin);
    expect(edgeLayer.paints - before.edges).toBe(edges);
  });

  it('follows the turn with the edge picture, painting it again each time the turn outgrows its margin', () => {
    const state = mapOf(30);
    state.mode = 'rotate';
    const { ctx, copies } = countingContext();
    const painted = { origin: originLayer.paints, edges: edgeLayer.paints };
    const count = 100;
    for (let i = 0; i < count; i++) {
      state.angle += 0.00045;
      draw(state, ctx);
    }
    // The view's corners are 500 px from the turn's centre; the first frame is drawn in place.
    const travel = 500 * 0.00045 * (count - 1);
    const edgePaints = edgeLayer.paints - painted.edges;
    expect(edgePaints).toBeGreaterThanOrEqual(1 + Math.floor(travel / edgeMarginCss));
    expect(edgePaints).toBeLessThanOrEqual(2 + travel / edgeMarginCss);
    expect(originLayer.paints - painted.origin).toBe(1);
    // From the second frame on, every frame copies the glow and the edge pictures.
    expect(copies.drawImage).toBe(2 * (count - 1));
  });

  it.each<[string, number, boolean]>([
    ['a slow pan (half a pixel a frame)', 0.5, true],
    ['a fast pan (ten pixels a frame)', 10, false],
  ])('during %s, draws the edges from a moved picture: %s', (_what, step, kept) => {
    const state = mapOf(30);
    frames(state, 3);
    const painted = edgeLayer.paints;
    const { ctx, copies } = countingContext();
    for (let i = 0; i < 40; i++) {
      state.camera.x += step;
      draw(state, ctx);
    }
    const edgePaints = edgeLayer.paints - painted;
    if (kept) {
      // 20 px of travel, a margin of 4: a few paints, and the picture on every frame.
      expect(edgePaints).toBeGreaterThanOrEqual(4);
      expect(edgePaints).toBeLessThanOrEqual(6);
      expect(copies.drawImage).toBe(40);
    } else {
      expect(edgePaints).toBe(0);
      expect(copies.drawImage).toBe(0);
    }
  });

  it.each<[string, number, number]>([
    ['in, which it covers', 1.02, 10],
    ['out, which it soon does not cover', 1 / 1.02, 0],
  ])('follows a zoom %s with the edge picture stretched until the zoom holds', (_what, factor, stretched) => {
    const state = mapOf(30);
    frames(state, 3);
    const painted = edgeLayer.paints;
    const { ctx, copies } = countingContext();
    for (let i = 0; i < 10; i++) {
      zoomAt(state, state.w / 2 + 30, state.h / 2 - 20, factor);
      draw(state, ctx);
    }
    // No picture is painted for a passing zoom; one at the zoom in use once it holds.
    expect(edgeLayer.paints).toBe(painted);
    expect(copies.drawImage).toBe(stretched);
    frames(state, 2);
    expect(edgeLayer.paints).toBe(painted + 1);
  });

  it('draws everything in place, painting no layer, while the view changes every frame', () => {
    const state = mapOf(30);
    const { ctx, copies } = countingContext();
    const painted = { origin: originLayer.paints, edges: edgeLayer.paints };
    for (let i = 0; i < 10; i++) {
      state.camera.s *= 1.02;
      draw(state, ctx);
    }
    expect(originLayer.paints - painted.origin).toBe(0);
    expect(edgeLayer.paints - painted.edges).toBe(0);
    expect(copies.drawImage).toBe(0);
  });
});
