import { describe, expect, it } from 'vitest';
import { contactColumns } from '../../data/records';
import { sampleContact } from './sampleContact.mjs';

describe('sampleContact', () => {
  // The benchmarks insert it column by column: a column it lacks would go unfilled unnoticed.
  it('fills every synced contact column and nothing else', () => {
    expect(Object.keys(sampleContact(7, 'owner')).sort()).toEqual([...contactColumns].sort());
  });

  it('gives fixed ids and categories unless told otherwise', () => {
    expect(sampleContact(7, 'owner')).toMatchObject({
      id: '00000000-0000-4000-8000-000000000007',
      user_id: 'owner',
      category_id: 'cat-7',
    });
    expect(sampleContact(7, 'owner', { id: 'x', categoryId: null })).toMatchObject({ id: 'x', category_id: null });
  });
});
