import { describe, expect, it, vi } from 'vitest';
import { contact } from '../test/fixtures';
import {
  allVisibleTicked,
  contactSearchText,
  countLine,
  defaultSort,
  nextSort,
  prepareSearchTexts,
  rowKeyTarget,
  sortRows,
  headingTick,
  strengthBarPercent,
  tickedInList,
  toggleTick,
  visibleContacts,
} from './tableModel';

const ids = (list: { id: string }[]) => list.map((c) => c.id);

describe('search', () => {
  const ann = contact({
    id: 'a',
    name: 'Ann',
    role: 'CTO',
    company: 'abc ltd',
    industry: null,
    city: 'Shanghai',
    resource_tags: '投资',
  });
  const bob = contact({ id: 'b', name: 'Bob', role: '', company: 'Acme', industry: '金融' });

  it('joins the non-empty searchable fields with single spaces, lower-cased', () => {
    expect(contactSearchText(ann)).toBe('ann cto abc ltd shanghai 投资');
    expect(contactSearchText(bob)).toBe('bob acme 金融');
  });

  it.each([
    ['  ABC ', ['a']],
    ['ann cto', ['a']],
    ['金融', ['b']],
    ['', ['a', 'b']],
    ['   ', ['a', 'b']],
    ['phone?', []],
  ])('query %j keeps %j', (query, expected) => {
    expect(ids(visibleContacts([ann, bob], query))).toEqual(expected);
  });

  it('does not match fields outside the search text', () => {
    const withPhone = contact({ id: 'p', name: 'P', phone: '138000', email: 'x@y.z', notes: 'secret' });
    expect(visibleContacts([withPhone], '138')).toEqual([]);
    expect(visibleContacts([withPhone], 'secret')).toEqual([]);
  });

  it('orders by strength, keeping list order among equals, without touching the input', () => {
    const list = [
      contact({ id: 'low', strength: 10 }),
      contact({ id: 'first80', strength: 80 }),
      contact({ id: 'mid', strength: 50 }),
      contact({ id: 'second80', strength: 80 }),
    ];
    expect(ids(visibleContacts(list, ''))).toEqual(['first80', 'second80', 'mid', 'low']);
    expect(ids(list)).toEqual(['low', 'first80', 'mid', 'second80']);
  });
});

describe('count line', () => {
  it.each([
    [12, 12, '共 12 位联系人'],
    [12, 3, '3 / 12 位'],
    [12, 0, '0 / 12 位'],
  ])('%i contacts, %i visible → %s', (total, visible, text) => {
    expect(countLine(total, visible)).toBe(text);
  });
});

describe('tick rules', () => {
  const a = { id: 'a' };
  const b = { id: 'b' };
  const c = { id: 'c' };

  it('heading box is unticked with no visible rows and then ticks nothing', () => {
    expect(allVisibleTicked([], new Set(['a']))).toBe(false);
    expect(headingTick([], new Set(['a']))).toEqual(new Set());
  });

  it('ticks exactly the visible rows when not all are ticked, dropping hidden ids', () => {
    expect(headingTick([a, b], new Set(['a', 'c']))).toEqual(new Set(['a', 'b']));
  });

  it('empties the whole set, hidden ids included, when every visible row is ticked', () => {
    const ticked = new Set(['a', 'b', 'c']);
    expect(allVisibleTicked([a, b], ticked)).toBe(true);
    expect(headingTick([a, b], ticked)).toEqual(new Set());
  });

  it('toggles one id without changing the given set', () => {
    const start = new Set(['a']);
    expect(toggleTick(start, 'b')).toEqual(new Set(['a', 'b']));
    expect(toggleTick(start, 'a')).toEqual(new Set());
    expect(start).toEqual(new Set(['a']));
  });

  it('counts hidden ticked contacts but not ids that left the list', () => {
    expect(tickedInList([a, b, c], new Set(['c', 'a', 'gone']))).toEqual(['a', 'c']);
  });
});

it.each([
  [0, 4],
  [3, 4],
  [50, 50],
  [100, 100],
])('strength %i draws a bar %i %% wide', (strength, width) => {
  expect(strengthBarPercent(strength)).toBe(width);
});

describe('column order and row keys', () => {
  const rows = [
    contact({ id: 'a', name: '张伟', strength: 80, interaction_count: 3 }),
    contact({ id: 'b', name: '艾琳', strength: 60, interaction_count: 9 }),
    contact({ id: 'c', name: '李娜', strength: 60, interaction_count: 3 }),
  ];
  const names = (list: readonly { name: string | null }[]) => list.map((c) => c.name);

  it.each([
    [{ key: 'strength', descending: true }, ['张伟', '艾琳', '李娜']],
    [{ key: 'strength', descending: false }, ['艾琳', '李娜', '张伟']],
    [{ key: 'name', descending: false }, ['艾琳', '李娜', '张伟']],
    [{ key: 'name', descending: true }, ['张伟', '李娜', '艾琳']],
    [{ key: 'interaction_count', descending: true }, ['艾琳', '张伟', '李娜']],
  ] as const)('sorts by %o, ties keep their order', (sort, expected) => {
    expect(names(sortRows(rows, sort))).toEqual(expected);
  });

  it('a heading click picks its column, then reverses it', () => {
    expect(nextSort(defaultSort, 'strength')).toEqual({ key: 'strength', descending: false });
    expect(nextSort(defaultSort, 'name')).toEqual({ key: 'name', descending: false });
    expect(nextSort(defaultSort, 'interaction_count')).toEqual({ key: 'interaction_count', descending: true });
  });

  it.each([
    ['ArrowDown', 0, 3, 1],
    ['ArrowDown', 2, 3, 2],
    ['ArrowUp', 0, 3, 0],
    ['Home', 2, 3, 0],
    ['End', 0, 3, 2],
    ['PageDown', 0, 3, 2],
    ['Enter', 1, 3, null],
    ['ArrowDown', 0, 0, null],
  ] as const)('%s from row %i of %i goes to %s', (key, index, count, target) => {
    expect(rowKeyTarget(key, index, count)).toBe(target);
  });
});

describe('preparing the search texts', () => {
  it('walks a list once: a list already prepared schedules nothing, a new list is walked again', () => {
    vi.useFakeTimers();
    try {
      const list = [contact({ id: 'a', name: 'Ann' }), contact({ id: 'b', name: 'Bob' })];
      prepareSearchTexts(list, 1);
      expect(vi.getTimerCount()).toBe(1);
      vi.runAllTimers();

      prepareSearchTexts(list, 1);
      expect(vi.getTimerCount()).toBe(0);
      prepareSearchTexts([...list], 1);
      expect(vi.getTimerCount()).toBe(1);

      // A list stopped half way is not counted as prepared.
      vi.runAllTimers();
      const other = [contact({ id: 'c', name: 'Cai' }), contact({ id: 'd', name: 'Dai' })];
      const stop = prepareSearchTexts(other, 1);
      vi.advanceTimersToNextTimer();
      stop();
      prepareSearchTexts(other, 1);
      expect(vi.getTimerCount()).toBe(1);
    } finally {
      vi.useRealTimers();
    }
  });
});
