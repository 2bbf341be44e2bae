import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ReadOnlyStoreError, readOnlyMessage } from '../data/readOnlyStore';
import { applyOptimistic, type OptimisticEdit } from './optimistic';
import { changeRecords, removeRecord, setEntry } from './recordChanges';
import type { Cell } from './useShellData';
import type { ToastType } from './useToast';

interface Row {
  id: string;
  city: string | null;
  notes: string | null;
}

function cell<T>(value: T): Cell<T> {
  let current = value;
  return {
    get: () => current,
    update: (change) => {
      current = change(current);
    },
  };
}

/** A store call that answers only when the test says so. */
function pendingStore() {
  let settle!: { keep: () => void; refuse: (error: unknown) => void };
  const promise = new Promise<void>((keep, refuse) => {
    settle = { keep: () => keep(), refuse };
  });
  return { store: () => promise, ...settle };
}

function setup() {
  const rows = cell<Row[]>([
    { id: 'a', city: 'Old', notes: null },
    { id: 'b', city: 'B', notes: null },
  ]);
  const toasts: [string, ToastType | undefined][] = [];
  const showToast = (msg: string, type?: ToastType) => toasts.push([msg, type]);
  const edit = (fields: Partial<Row>, store: () => Promise<void>, more: Partial<OptimisticEdit> = {}) =>
    applyOptimistic(
      {
        tag: 'editRow',
        apply: () => changeRecords(rows, (r) => (r.id === 'a' ? fields : null)),
        store,
        failureText: (error) => `refused: ${(error as Error).message}`,
        ...more,
      },
      showToast,
    );
  const a = () => rows.get().find((r) => r.id === 'a');
  return { rows, toasts, showToast, edit, a };
}

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe('applyOptimistic', () => {
  it('shows the change before the store answers, keeps it and confirms once stored', async () => {
    const { toasts, edit, a, rows } = setup();
    const call = pendingStore();
    const kept = edit({ city: 'New' }, call.store, { successText: 'saved' });
    expect(a()!.city).toBe('New');
    expect(toasts).toEqual([]);
    call.keep();
    expect(await kept).toBe(true);
    expect(rows.get()).toEqual([
      { id: 'a', city: 'New', notes: null },
      { id: 'b', city: 'B', notes: null },
    ]);
    expect(toasts).toEqual([['saved', undefined]]);
  });

  it('stays silent on success without a confirmation text', async () => {
    const { toasts, edit } = setup();
    expect(await edit({ city: 'New' }, async () => {})).toBe(true);
    expect(toasts).toEqual([]);
  });

  it('reverts, logs under its tag and reports the error text in red when the store refuses', async () => {
    const { toasts, edit, rows } = setup();
    const before = rows.get();
    const error = new Error('disk full');
    expect(await edit({ city: 'New', notes: 'x' }, () => Promise.reject(error), { successText: 'saved' })).toBe(false);
    expect(rows.get()).toEqual(before);
    expect(console.warn).toHaveBeenCalledWith('[editRow]', error);
    expect(toasts).toEqual([['refused: disk full', 'err']]);
  });

  it('shows the read-only store its own text instead of the edit text', async () => {
    const { toasts, edit } = setup();
    await edit({ city: 'New' }, () => Promise.reject(new ReadOnlyStoreError()));
    expect(toasts).toEqual([[readOnlyMessage, 'err']]);
  });

  it.each([
    ['the same field: the later value stays', { city: 'Second' }, { city: 'Second', notes: null }],
    ['another field: only the refused one goes back', { notes: 'Second' }, { city: 'Old', notes: 'Second' }],
  ])('a refusal after a later edit of %s', async (_case, later, expected) => {
    const { edit, a } = setup();
    const first = pendingStore();
    const refused = edit({ city: 'First' }, first.store);
    await edit(later, async () => {});
    first.refuse(new Error('offline'));
    expect(await refused).toBe(false);
    expect(a()).toEqual({ id: 'a', ...expected });
  });

  it('a refused later edit goes back to the earlier kept value, not to the original', async () => {
    const { edit, a } = setup();
    await edit({ city: 'First' }, async () => {});
    await edit({ city: 'Second' }, () => Promise.reject(new Error('no')));
    expect(a()!.city).toBe('First');
  });
});

describe('undo of list and map changes', () => {
  it('a removed record comes back at its place, but not twice', () => {
    const list = cell([{ id: 'j' }, { id: 'k' }, { id: 'l' }]);
    const undo = removeRecord(list, 'k');
    expect(list.get().map((r) => r.id)).toEqual(['j', 'l']);
    undo();
    expect(list.get().map((r) => r.id)).toEqual(['j', 'k', 'l']);
    undo();
    expect(list.get().map((r) => r.id)).toEqual(['j', 'k', 'l']);
  });

  it('a map entry goes back to the old entry or to none, unless a later entry replaced it', () => {
    const map = cell<Record<string, { days: number }>>({ a: { days: 14 } });
    const undoA = setEntry(map, 'a', { days: 90 });
    const undoB = setEntry(map, 'b', { days: 7 });
    undoB();
    undoA();
    expect(map.get()).toEqual({ a: { days: 14 } });
    const undoFirst = setEntry(map, 'a', { days: 30 });
    setEntry(map, 'a', { days: 60 });
    undoFirst();
    expect(map.get()).toEqual({ a: { days: 60 } });
  });
});
