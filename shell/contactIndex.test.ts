import { describe, expect, it, vi } from 'vitest';
import { blankContact } from '../data/records';
import { findContact, hasContactIndex, prepareContactIndex, replaceContact } from './contactIndex';

const list = ['a', 'b', 'c'].map((id) => blankContact(id, 'owner'));

describe('contact index', () => {
  it('indexes a whole list in later tasks, a slice at a time; edits carry the index on', () => {
    vi.useFakeTimers();
    try {
      const whole = Array.from({ length: 25 }, (_, i) => blankContact(`id${i}`, 'owner'));
      prepareContactIndex(whole, 10);
      expect(hasContactIndex(whole)).toBe(false);
      // Before the index is there, lookups and edits still find their contact.
      expect(findContact(whole, 'id24')).toBe(whole[24]);
      vi.advanceTimersByTime(0);
      expect(hasContactIndex(whole)).toBe(false);
      vi.runAllTimers();
      expect(hasContactIndex(whole)).toBe(true);
      const edited = replaceContact(whole, 'id7', (c) => ({ ...c, name: 'Seven' }));
      expect(hasContactIndex(edited)).toBe(true);
      expect(findContact(edited, 'id7')!.name).toBe('Seven');

      const other = [...whole];
      prepareContactIndex(other, 10)();
      vi.runAllTimers();
      expect(hasContactIndex(other)).toBe(false);
    } finally {
      vi.useRealTimers();
    }
  });

  it('replaces one contact in place of order, leaving the old list and the other records alone', () => {
    const next = replaceContact(list, 'b', (c) => ({ ...c, name: 'Bea' }));
    expect(next.map((c) => c.id)).toEqual(['a', 'b', 'c']);
    expect(next[1]!.name).toBe('Bea');
    expect(list[1]!.name).not.toBe('Bea');
    expect(next[0]).toBe(list[0]);
    // The new list's index is the carried one and still finds everything.
    const again = replaceContact(next, 'c', (c) => ({ ...c, strength: 99 }));
    expect(findContact(again, 'c')!.strength).toBe(99);
    expect(findContact(again, 'b')!.name).toBe('Bea');
  });

  it('gives back the same list for an unknown id or an unchanged record', () => {
    expect(replaceContact(list, 'zz', (c) => ({ ...c, name: 'x' }))).toBe(list);
    expect(replaceContact(list, 'a', (c) => c)).toBe(list);
    expect(findContact(list, 'zz')).toBeUndefined();
  });

  it('indexes a list that was built afresh (a refresh, a new contact first)', () => {
    const refreshed = [blankContact('n', 'owner'), ...list];
    expect(findContact(refreshed, 'c')).toBe(list[2]);
    expect(replaceContact(refreshed, 'n', (c) => ({ ...c, name: 'New' }))[0]!.name).toBe('New');
  });
});
