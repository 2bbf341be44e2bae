import { describe, expect, it } from 'vitest';
import {
  needsRebuild,
  nextMode,
  nextPageStart,
  previousPageStart,
  initialViewSettings,
  type ViewSettings,
} from './viewState';
import { computeVisible } from './network';
import { searchContacts } from './search';
import { hoverCardBox, hoverCardText, frequencyWord } from './hoverCard';
import { contact } from '../test/fixtures';
import type { StarNode } from './types';

describe('paging', () => {
  const contacts = Array.from({ length: 230 }, (_, i) => contact({ id: `c${i}`, strength: i % 100 }));
  const range = (pageStart: number) => {
    const v = computeVisible(contacts, { batchSize: 100, pageStart, categoryFilter: null });
    return `${v.effectiveStart + 1}–${v.pageEnd}`;
  };

  it('walks forward through 230 contacts and wraps', () => {
    const seen: string[] = [];
    let start = 0;
    for (let i = 0; i < 4; i++) {
      seen.push(range(start));
      start = nextPageStart(start, 100, 230);
    }
    expect(seen).toEqual(['1–100', '101–200', '201–230', '1–100']);
  });

  it.each([
    [0, 200],
    [200, 100],
    [150, 50],
    [30, 0],
  ])('"‹" from page start %i goes to %i', (from, to) => {
    expect(previousPageStart(from, 100, 230)).toBe(to);
  });

  it('shows the last contact while a stored start lies past the end', () => {
    const fewer = contacts.slice(0, 150);
    const v = computeVisible(fewer, { batchSize: 100, pageStart: 200, categoryFilter: null });
    expect(v.visible).toHaveLength(1);
    expect(`${v.effectiveStart + 1}–${v.pageEnd}`).toBe('150–150');
    expect(nextPageStart(200, 100, 150)).toBe(0);
  });

  it('cycles the motion modes', () => {
    expect([nextMode('rotate'), nextMode('breathe'), nextMode('static')]).toEqual(['breathe', 'static', 'rotate']);
  });
});

describe('rebuild triggers', () => {
  const list = Array.from({ length: 120 }, (_, i) => contact({ id: `c${i}` }));
  const small = list.slice(0, 40);
  const at = (patch: Partial<ViewSettings>): ViewSettings => ({ ...initialViewSettings, ...patch });

  it.each([
    ['a new contact list', small, at({}), [...small], at({}), true],
    ['the same inputs', small, at({}), small, at({}), false],
    ['depth', small, at({}), small, at({ depth: 3 }), true],
    ['the filter', small, at({}), small, at({ categoryFilter: 'k' }), true],
    ['the page while paging', list, at({}), list, at({ pageStart: 100 }), true],
    ['the page without paging', small, at({}), small, at({ pageStart: 100 }), false],
    ['the batch while nothing pages', small, at({}), small, at({ batchSize: 50 }), false],
    ['the batch when paging starts', list, at({ batchSize: 150 }), list, at({ batchSize: 100 }), true],
    ['the batch with paging on', list, at({}), list, at({ batchSize: 150 }), true],
    [
      'the batch under a filter',
      small,
      at({ categoryFilter: 'k' }),
      small,
      at({ categoryFilter: 'k', batchSize: 50 }),
      true,
    ],
  ])('%s', (_label, c1, s1, c2, s2, expected) => {
    expect(needsRebuild({ contacts: c1, settings: s1 }, { contacts: c2, settings: s2 })).toBe(expected);
  });
});

describe('search', () => {
  const people = [
    contact({ id: '1', name: 'Alice Wang', company: 'Acme', strength: 40 }),
    contact({ id: '2', name: '李雷', company: 'ACME Labs', strength: 90 }),
    contact({ id: '3', name: '韩梅梅', company: null, strength: 60 }),
    ...Array.from({ length: 8 }, (_, i) => contact({ id: `x${i}`, name: `张${i}`, company: '星河', strength: i })),
  ];

  it.each([
    ['acme', ['2', '1']],
    ['  ALICE ', ['1']],
    ['梅', ['3']],
    ['   ', []],
    ['nobody', []],
  ])('"%s" finds %o', (query, ids) => {
    expect(searchContacts(people, query).map((c) => c.id)).toEqual(ids);
  });

  it('gives at most six, strongest first', () => {
    expect(searchContacts(people, '星河').map((c) => c.id)).toEqual(['x7', 'x6', 'x5', 'x4', 'x3', 'x2']);
  });
});

describe('hover card', () => {
  const base = { id: 'a', degree: 1, company: '', interactions: 12, trend: 'down', freqScore: 25 } as StarNode;

  it.each([
    [base, ['12次 · 下降', '— · 中频'], '#e05050'],
    [{ ...base, company: '星河', trend: 'up', freqScore: 61 } as StarNode, ['12次 · 上升', '星河 · 高频'], '#30c070'],
    [{ ...base, trend: 'flat', freqScore: 24.9 } as StarNode, ['12次 · 稳定', '— · 低频'], '#7a8fad'],
    [{ ...base, degree: 3 } as StarNode, ['3° 间接关系', '示意网络'], '#4a9d8f'],
  ])('lines for %o', (node, lines, color) => {
    expect(hoverCardText(node)).toEqual({ lines, firstColor: color });
  });

  it('frequency words split at 60 and 25', () => {
    expect([60.1, 60, 25, 24.99].map(frequencyWord)).toEqual(['高频', '中频', '中频', '低频']);
  });

  it('stays 8 px inside the view and above the node where there is room', () => {
    expect(hoverCardBox(400, 300, 10, 100, 2, 800)).toEqual({
      left: 336,
      top: 300 - 10 - 61 - 14,
      width: 128,
      height: 61,
    });
    expect(hoverCardBox(5, 20, 10, 100, 2, 800)).toMatchObject({ left: 8, top: 8 });
    expect(hoverCardBox(795, 300, 10, 100, 2, 800)).toMatchObject({ left: 800 - 128 - 8 });
  });
});
