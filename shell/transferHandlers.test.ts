import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { emptyBatch } from '../data/recordBatch';
import type { Category, Contact, DataSource, ReminderMap } from '../data/records';
import { category as makeCategory, contact as makeContact } from '../test/fixtures';
import type { Cell } from './useShellData';
import type { ToastType } from './useToast';
import { createTransferHandlers } from './transferHandlers';

function cell<T>(value: T): Cell<T> {
  let current = value;
  return {
    get: () => current,
    update: (change) => {
      current = change(current);
    },
  };
}

function setup(failure: string | null) {
  const writeBatch = vi.fn(async () => {
    if (failure) throw new Error(failure);
  });
  const source = { writeBatch } as unknown as DataSource;
  const state = {
    contacts: cell<Contact[]>([
      makeContact({ id: 'a', notes: 'old' }),
      makeContact({ id: 'b' }),
      makeContact({ id: 'c' }),
    ]),
    categories: cell<Category[]>([makeCategory({ id: 'k' })]),
    reminders: cell<ReminderMap>({ a: { frequency_days: 30, enabled: 1 }, b: { frequency_days: 7, enabled: 1 } }),
    selected: cell<Contact | null>(makeContact({ id: 'b' })),
  };
  const toasts: [string, ToastType | undefined][] = [];
  const handlers = createTransferHandlers({
    ...state,
    source: () => source,
    ownerId: () => 'me',
    showToast: (m, t) => toasts.push([m, t]),
  });
  return { state, toasts, handlers, writeBatch };
}

function importChange() {
  const batch = emptyBatch();
  const added = [makeContact({ id: 'n1' }), makeContact({ id: 'n2' })];
  const merged = [makeContact({ id: 'a', notes: 'old\nnew' })];
  const newCategories = [makeCategory({ id: 'k2', name: '客户' })];
  batch.contacts = added;
  batch.reminders = [
    { contact_id: 'n1', frequency_days: 14, enabled: 1 },
    { contact_id: 'a', frequency_days: 60, enabled: 1 },
  ];
  return { batch, added, merged, newCategories };
}

function mergeChange() {
  const batch = emptyBatch();
  batch.deletions = ['b'];
  batch.reminders = [{ contact_id: 'a', frequency_days: 7, enabled: 1 }];
  batch.reminderDeletions = ['b'];
  return { batch, merged: makeContact({ id: 'a', notes: 'old\n\nb', interaction_count: 5 }), dropId: 'b' };
}

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe('importContacts', () => {
  it('shows new and merged contacts, categories and reminders at once and confirms', async () => {
    const { state, toasts, handlers, writeBatch } = setup(null);
    const change = importChange();
    expect(await handlers.importContacts(change)).toBe(true);
    expect(writeBatch).toHaveBeenCalledWith('me', change.batch);
    expect(state.contacts.get().map((c) => c.id)).toEqual(['n1', 'n2', 'a', 'b', 'c']);
    expect(state.contacts.get()[2].notes).toBe('old\nnew');
    expect(state.categories.get().map((c) => c.id)).toEqual(['k', 'k2']);
    expect(state.reminders.get()).toMatchObject({ n1: { frequency_days: 14 }, a: { frequency_days: 60 } });
    expect(toasts).toEqual([['已导入 2 位联系人，合并 1 位', undefined]]);
  });

  it('takes back exactly what it added or replaced when the store refuses, and says nothing was written', async () => {
    const { state, toasts, handlers } = setup('disk full');
    expect(await handlers.importContacts(importChange())).toBe(false);
    expect(state.contacts.get().map((c) => [c.id, c.notes])).toEqual([
      ['a', 'old'],
      ['b', null],
      ['c', null],
    ]);
    expect(state.categories.get().map((c) => c.id)).toEqual(['k']);
    expect(state.reminders.get()).toEqual({
      a: { frequency_days: 30, enabled: 1 },
      b: { frequency_days: 7, enabled: 1 },
    });
    expect(toasts).toEqual([['导入失败，未写入任何联系人：disk full', 'err']]);
  });
});

describe('mergeContacts', () => {
  it('replaces the kept contact, drops the other from the list, the panel and the reminders', async () => {
    const { state, toasts, handlers } = setup(null);
    expect(await handlers.mergeContacts(mergeChange())).toBe(true);
    expect(state.contacts.get().map((c) => c.id)).toEqual(['a', 'c']);
    expect(state.contacts.get()[0].interaction_count).toBe(5);
    expect(state.selected.get()).toBeNull();
    expect(state.reminders.get()).toEqual({ a: { frequency_days: 7, enabled: 1 } });
    expect(toasts).toEqual([['已合并「a」', undefined]]);
  });

  it('puts both back in their places when the store refuses', async () => {
    const { state, toasts, handlers } = setup('offline');
    expect(await handlers.mergeContacts(mergeChange())).toBe(false);
    expect(state.contacts.get().map((c) => [c.id, c.interaction_count])).toEqual([
      ['a', 0],
      ['b', 0],
      ['c', 0],
    ]);
    expect(state.selected.get()?.id).toBe('b');
    expect(state.reminders.get()).toEqual({
      a: { frequency_days: 30, enabled: 1 },
      b: { frequency_days: 7, enabled: 1 },
    });
    expect(toasts).toEqual([['合并失败，已撤销', 'err']]);
  });
});
