import { describe, expect, it } from 'vitest';
import {
  buildStarNodes,
  computeVisible,
  decayedStrength,
  firstDegreeNode,
  idHash,
  angleJitter,
  targetDistance,
} from './network';
import { nodeColor, withAlpha, degreeColor, degreeLabels } from './palette';
import { sampleNamePools } from './sampleNames';
import { contact } from '../test/fixtures';
import { seededRandom } from './harness/fixture';

const NOW = Date.parse('2026-06-01T12:00:00.000Z');
const daysAgo = (d: number) => new Date(NOW - d * 86_400_000).toISOString();
const noPrevious = new Map();

describe('decayedStrength and the first-degree node', () => {
  it.each([
    [null, 80, 80],
    [daysAgo(-3), 80, 80],
    [daysAgo(36), 80, 80],
    [daysAgo(37), 80, 79],
    [daysAgo(44), 80, 78],
    [daysAgo(86), 80, 72],
    [daysAgo(3000), 5, 0],
  ])('last contact %s, strength %i → %i', (last, strength, expected) => {
    expect(decayedStrength({ strength, last_contact_at: last }, NOW)).toBe(expected);
  });

  it('hashes ids and derives jitter and ring distance from the hash', () => {
    expect(idHash('abc')).toBe(96354);
    expect(angleJitter(idHash('abc'))).toBeCloseTo(-0.2222, 4);
    expect(targetDistance(idHash('abc'), 60)).toBeCloseTo(151.5096, 4);
    expect(idHash('x'.repeat(40))).toBeLessThan(2 ** 32);
    expect(idHash('x'.repeat(40))).toBeGreaterThanOrEqual(0);
  });

  it('treats a missing or future last contact as today', () => {
    for (const last of [null, daysAgo(-5)]) {
      const n = firstDegreeNode(
        contact({ id: 'a', strength: 40, interaction_count: 3, last_contact_at: last }),
        0,
        1,
        noPrevious,
        NOW,
      );
      expect(n).toMatchObject({ ds: 40, days: 0, freqScore: 100, trend: 'up' });
    }
  });

  it('strength 75 at 37 days is medium: ring 165, flat trend, amber', () => {
    const n = firstDegreeNode(
      contact({ id: 'abc', strength: 75, last_contact_at: daysAgo(37) }),
      0,
      1,
      noPrevious,
      NOW,
    );
    expect(n.ds).toBe(74);
    expect(n.trend).toBe('flat');
    expect(n.targetDist / (1 + ((idHash('abc') % 1000) / 1000 - 0.5) * 0.56)).toBeCloseTo(165);
    expect(nodeColor(n, {})).toBe('#d48a20');
  });

  it('strength 80 at 86 days trends down', () => {
    const n = firstDegreeNode(contact({ id: 'a', strength: 80, last_contact_at: daysAgo(86) }), 0, 1, noPrevious, NOW);
    expect(n).toMatchObject({ ds: 72, trend: 'down' });
  });

  it('places the strongest contact above the centre and sizes by interactions', () => {
    const n = firstDegreeNode(contact({ id: 'abc', strength: 60, interaction_count: 100 }), 0, 4, noPrevious, NOW);
    const angle = Math.atan2(n.py, n.px);
    expect(angle).toBeCloseTo(-Math.PI / 2 - 0.2222, 3);
    expect(Math.hypot(n.px, n.py)).toBeCloseTo(151.5096, 3);
    expect(n.r).toBe(27);
    expect(firstDegreeNode(contact({ id: 'b', interaction_count: 0 }), 0, 1, noPrevious, NOW).r).toBe(12);
  });

  it('colours by category when the colour is known, else by decayed strength', () => {
    const withCat = firstDegreeNode(contact({ id: 'a', strength: 90, category_id: 'k' }), 0, 1, noPrevious, NOW);
    expect(nodeColor(withCat, { k: '#123456' })).toBe('#123456');
    expect(nodeColor(withCat, {})).toBe('#e05050');
    expect(nodeColor(withCat, { k: 'red' })).toBe('#e05050');
    const weak = firstDegreeNode(contact({ id: 'b', strength: 49 }), 0, 1, noPrevious, NOW);
    expect(nodeColor(weak, {})).toBe('#4488d0');
  });
});

describe('visible set and paging', () => {
  const many = (n: number) =>
    Array.from({ length: n }, (_, i) =>
      contact({ id: `c${i}`, strength: 100 - (i % 100), category_id: i % 2 ? 'odd' : null }),
    );

  it('sorts by strength and keeps the given order among equals', () => {
    const list = [
      contact({ id: 'a', strength: 10 }),
      contact({ id: 'b', strength: 90 }),
      contact({ id: 'c', strength: 10 }),
    ];
    const v = computeVisible(list, { batchSize: 100, pageStart: 0, categoryFilter: null });
    expect(v.visible.map((c) => c.id)).toEqual(['b', 'a', 'c']);
    expect(v.pagingOn).toBe(false);
  });

  it.each([
    [0, 0, 100, 100],
    [100, 100, 200, 100],
    [200, 200, 230, 30],
    [500, 229, 230, 1],
  ])('230 contacts, page start %i → shows from %i to %i (%i)', (pageStart, start, end, count) => {
    const v = computeVisible(many(230), { batchSize: 100, pageStart, categoryFilter: null });
    expect(v).toMatchObject({ total: 230, pagingOn: true, effectiveStart: start, pageEnd: end });
    expect(v.visible).toHaveLength(count);
  });

  it('shows exactly a batch without paging', () => {
    const v = computeVisible(many(100), { batchSize: 100, pageStart: 40, categoryFilter: null });
    expect(v).toMatchObject({ pagingOn: false, effectiveStart: 0 });
    expect(v.visible).toHaveLength(100);
  });

  it('shows a whole category regardless of the batch, and nothing for an empty one', () => {
    const v = computeVisible(many(230), { batchSize: 50, pageStart: 100, categoryFilter: 'odd' });
    expect(v.visible).toHaveLength(115);
    expect(v.visible.every((c) => c.category_id === 'odd')).toBe(true);
    expect(computeVisible(many(230), { batchSize: 50, pageStart: 0, categoryFilter: 'none' }).visible).toEqual([]);
  });
});

describe('the sample network', () => {
  const four = Array.from({ length: 6 }, (_, i) => contact({ id: `c${i}`, strength: 90 - i }));

  it.each([1, 2, 3, 4, 5, 6, 7, 8])('at depth 6 holds 20 to 28 nodes in a tree (seed %i)', (seed) => {
    const nodes = buildStarNodes(four, 6, [], seededRandom(seed), NOW);
    const count = (d: number) => nodes.filter((n) => n.degree === d).length;
    expect(count(1)).toBe(6);
    expect(count(2)).toBeGreaterThanOrEqual(8);
    expect(count(2)).toBeLessThanOrEqual(12);
    expect(count(3)).toBeGreaterThanOrEqual(4);
    expect(count(3)).toBeLessThanOrEqual(8);
    expect([count(4), count(5), count(6)]).toEqual([3, 3, 2]);
    const ids = new Set(nodes.map((n) => n.id));
    expect(ids.size).toBe(nodes.length);
    for (const n of nodes.filter((x) => x.degree > 1)) {
      const parent = nodes.find((p) => p.id === n.parentId)!;
      expect(parent.degree).toBe(n.degree - 1);
      expect(n).toMatchObject({ contact: null, rank: 999, trend: 'flat', vx: 0, vy: 0 });
      expect(n.targetDist).toBeCloseTo(Math.hypot(n.px, n.py));
    }
    // Degrees come ring by ring after the contacts.
    expect(nodes.map((n) => n.degree)).toEqual([...nodes.map((n) => n.degree)].sort());
  });

  it('hangs 2 or 3 second-degree children on a single contact at depth 2', () => {
    const nodes = buildStarNodes([contact({ id: 'solo' })], 2, [], seededRandom(3), NOW);
    const children = nodes.filter((n) => n.degree === 2);
    expect(children.length === 2 || children.length === 3).toBe(true);
    expect(children.map((c) => c.id)).toEqual(children.map((_, j) => `d2_solo_${j}`));
    expect(children[0]!.r).toBe(10);
    const parent = nodes[0]!;
    expect(children[1]!.targetDist).toBeCloseTo(parent.targetDist + 420);
  });

  it('keeps positions of contacts already shown and damps their velocity', () => {
    const first = buildStarNodes(four, 1, [], seededRandom(1), NOW);
    first[0]!.px = 999;
    first[0]!.vx = 10;
    const again = buildStarNodes([...four, contact({ id: 'new', strength: 1 })], 1, first, seededRandom(2), NOW);
    expect(again[0]).toMatchObject({ px: 999, vx: 3 });
    const fresh = again.find((n) => n.id === 'new')!;
    expect(fresh.vx).toBe(0);
    expect(Math.hypot(fresh.px, fresh.py)).toBeCloseTo(fresh.targetDist);
  });

  it('builds the same first-degree targets and angles every time', () => {
    const a = buildStarNodes(four, 6, [], seededRandom(1), NOW).filter((n) => n.degree === 1);
    const b = buildStarNodes(four, 6, [], seededRandom(9), NOW).filter((n) => n.degree === 1);
    expect(b.map((n) => [n.px, n.py, n.targetDist])).toEqual(a.map((n) => [n.px, n.py, n.targetDist]));
  });

  it('has 32 distinct two-character names', () => {
    const names = sampleNamePools.flat();
    expect(sampleNamePools.map((p) => p.length)).toEqual([8, 8, 6, 6, 4]);
    expect(new Set(names).size).toBe(32);
    expect(names.every((n) => Array.from(n).length === 2)).toBe(true);
  });
});

describe('colours and labels', () => {
  it.each([
    ['#c9953a', 0.5, 'rgba(201,149,58,0.5)'],
    ['#070910', 1, 'rgba(7,9,16,1)'],
  ])('withAlpha(%s, %d)', (color, a, expected) => {
    expect(withAlpha(color, a)).toBe(expected);
  });

  it('has degree colours and labels', () => {
    expect([2, 3, 4, 5, 6, 9].map(degreeColor)).toEqual([
      '#7c6fcd',
      '#4a9d8f',
      '#6b7280',
      '#e07040',
      '#d04070',
      '#d04070',
    ]);
    expect(degreeLabels[1]).toBe('直接人脉');
    expect(degreeLabels[6]).toBe('六度全网');
  });
});
