import { afterEach, describe, expect, it } from 'vitest';
import { draw } from './draw';
import { setDrawCaches } from './drawCaches';
import { createMapState, installNodes, type MapState } from './mapState';
import { buildStarNodes } from './network';
import { contact } from '../test/fixtures';
import { seededRandom } from './harness/fixture';

/** A 2D context that draws nothing and remembers the texts written. */
function recordingContext() {
  const texts: string[] = [];
  const made = { linear: 0 };
  const gradient = { addColorStop() {} };
  const target: Record<string, unknown> = {
    fillText: (t: string) => texts.push(t),
    measureText: (t: string) => ({ width: t.length * 7 }),
    createRadialGradient: () => gradient,
    createLinearGradient: () => {
      made.linear++;
      return { addColorStop() {} };
    },
  };
  const ctx = new Proxy(target, {
    get: (obj, key: string) => (key in obj ? obj[key] : () => undefined),
    set: (obj, key: string, value) => {
      obj[key] = value;
      return true;
    },
  });
  return { ctx: ctx as unknown as CanvasRenderingContext2D, texts, made };
}

const NOW = Date.parse('2026-03-01T00:00:00Z');

function mapOf(count: number, depth = 2): MapState {
  const state = createMapState(seededRandom(1));
  const contacts = Array.from({ length: count }, (_, i) =>
    contact({
      id: `c${i}`,
      name: `人${i}`,
      company: i === 0 ? '星河' : null,
      strength: 99 - i,
    }),
  );
  installNodes(state, buildStarNodes(contacts, depth, [], seededRandom(2), NOW), seededRandom(3));
  return state;
}

describe('draw', () => {
  afterEach(() => setDrawCaches(true));

  it('draws only sky, rings and centre for an empty map, at 160 %', () => {
    const state = createMapState(seededRandom(1));
    installNodes(state, [], seededRandom(1));
    const { ctx, texts } = recordingContext();
    draw(state, ctx);
    expect(texts).toEqual(['强', '中', '弱', '我', '160%']);
  });

  it.each([
    [1, 22, false, false],
    [1.3, 30, false, false],
    [1.9, 30, true, false],
    [2.3, 30, true, true],
  ])('at zoom %d writes %i contact names, company %s, score %s', (scale, names, company, score) => {
    const state = mapOf(30);
    state.camera.s = scale;
    for (const cache of [true, false]) {
      setDrawCaches(cache);
      const { ctx, texts } = recordingContext();
      draw(state, ctx);
      expect(texts.filter((t) => /^人\d+$/.test(t))).toHaveLength(names);
      expect(texts.includes('星河')).toBe(company);
      expect(texts.some((t) => t.endsWith('分'))).toBe(score);
      expect(texts.filter((t) => t === '2°人脉').length > 0).toBe(scale > 1.8);
    }
  });

  it('remakes an edge gradient only when its edge changes', () => {
    const state = mapOf(5, 1);
    const { ctx, made } = recordingContext();
    draw(state, ctx);
    expect(made.linear).toBe(5);
    draw(state, ctx);
    expect(made.linear).toBe(5);
    state.nodes[1]!.px += 10;
    state.hoveredId = state.nodes[2]!.id;
    draw(state, ctx);
    // The moved node's edge and the hovered node's brighter edge.
    expect(made.linear).toBe(7);
    setDrawCaches(false);
    draw(state, ctx);
    expect(made.linear).toBe(12);
  });

  it('starts each edge at its parent in the list shown now, dashed for the zoom shown now', () => {
    const state = mapOf(12, 3);
    setDrawCaches(false);
    const edges: { from: [number, number]; to: [number, number] }[] = [];
    const dashes: number[][] = [];
    const { ctx } = recordingContext();
    const record = ctx as unknown as Record<string, unknown>;
    record.moveTo = (x: number, y: number) => edges.push({ from: [x, y], to: [NaN, NaN] });
    record.quadraticCurveTo = (_cx: number, _cy: number, x: number, y: number) => (edges.at(-1)!.to = [x, y]);
    record.setLineDash = (dash: number[]) => dashes.push(dash);
    draw(state, ctx);
    // The same contacts moved: a new list whose nodes have the old ones' ids.
    for (const [dx, scale] of [
      [40, 1],
      [-25, 2],
    ] as const) {
      state.nodes = state.nodes.map((n) => ({ ...n, px: n.px + dx, py: n.py - dx }));
      state.camera.s = scale;
      edges.length = 0;
      dashes.length = 0;
      draw(state, ctx);
      const drawn = edges.filter((e) => Number.isFinite(e.to[0]));
      expect(drawn.length).toBeGreaterThan(12);
      for (const { from, to } of drawn) {
        const node = state.nodes.find((n) => n.px === to[0] && n.py === to[1])!;
        const parent = node.degree === 1 ? undefined : state.nodes.find((n) => n.id === node.parentId);
        expect(from).toEqual(parent ? [parent.px, parent.py] : [0, 0]);
      }
      const dashed = dashes.filter((d) => d.length > 0);
      expect(dashed.length).toBeGreaterThan(0);
      for (const d of dashed)
        expect(
          [
            [3, 8],
            [2.5, 9],
            [5, 6],
          ].map((p) => p.map((v) => v / scale)),
        ).toContainEqual(d);
    }
  });

  it('skips nodes wholly outside the view', () => {
    const state = mapOf(3);
    state.camera.s = 1;
    state.nodes[2]!.px = 5000;
    const { ctx, texts } = recordingContext();
    draw(state, ctx);
    expect(texts).toEqual(expect.arrayContaining(['人0', '人1']));
    expect(texts).not.toContain('人2');
  });

  it('puts the hover card on a hovered node, not while dragging', () => {
    const state = mapOf(3);
    state.hoveredId = 'c0';
    let rec = recordingContext();
    draw(state, rec.ctx);
    expect(rec.texts).toContain('0次 · 上升');
    state.drag = { id: 'c1', ox: 0, oy: 0 };
    rec = recordingContext();
    draw(state, rec.ctx);
    expect(rec.texts).not.toContain('0次 · 上升');
  });
});
