// Optimistic changes of the shell's lists and maps, each returning the undo of exactly
// what it changed (see `Undo`).
import type { Undo } from './optimistic';
import type { Cell } from './useShellData';

/** Restores each field to its old value where it still holds the value this change set. */
export function revertFields<T extends object>(current: T, before: Partial<T>, after: Partial<T>): T {
  let next: T | null = null;
  for (const key of Object.keys(after) as (keyof T)[]) {
    if (current[key] === after[key]) {
      next ??= { ...current };
      next[key] = before[key] as T[keyof T];
    }
  }
  return next ?? current;
}

export function pick<T extends object>(record: T, keys: (keyof T)[]): Partial<T> {
  const out: Partial<T> = {};
  for (const key of keys) out[key] = record[key];
  return out;
}

interface FieldChange<T> {
  before: Partial<T>;
  after: Partial<T>;
}

/** Applies `after` to `record`, noting what it replaced. */
function noteAndMerge<T extends object>(record: T, after: Partial<T>): [T, FieldChange<T>] {
  return [
    { ...record, ...after },
    { before: pick(record, Object.keys(after) as (keyof T)[]), after },
  ];
}

/** Merges per-record field changes into a list; `changeFor` yields none for records it leaves alone. */
export function changeRecords<T extends { id: string }>(cell: Cell<T[]>, changeFor: (r: T) => Partial<T> | null): Undo {
  const noted = new Map<string, FieldChange<T>>();
  cell.update((list) =>
    list.map((r) => {
      const after = changeFor(r);
      if (!after) return r;
      const [next, change] = noteAndMerge(r, after);
      noted.set(r.id, change);
      return next;
    }),
  );
  return () =>
    cell.update((list) =>
      list.map((r) => {
        const change = noted.get(r.id);
        return change ? revertFields(r, change.before, change.after) : r;
      }),
    );
}

/** The same for one record that may be absent; the undo touches it only while it is that record. */
export function changeRecord<T extends { id: string }>(
  cell: Cell<T | null>,
  changeFor: (r: T) => Partial<T> | null,
): Undo {
  let noted: (FieldChange<T> & { id: string }) | null = null;
  cell.update((r) => {
    const after = r && changeFor(r);
    if (!r || !after) return r;
    const [next, change] = noteAndMerge(r, after);
    noted = { ...change, id: r.id };
    return next;
  });
  return () => {
    const change = noted as (FieldChange<T> & { id: string }) | null;
    if (change) cell.update((r) => (r && r.id === change.id ? revertFields(r, change.before, change.after) : r));
  };
}

/** Puts a new record first or last; the undo removes it by its id. */
export function addRecord<T extends { id: string }>(cell: Cell<T[]>, record: T, at: 'first' | 'last'): Undo {
  cell.update((list) => (at === 'first' ? [record, ...list] : [...list, record]));
  return () => cell.update((list) => list.filter((r) => r.id !== record.id));
}

/** Takes a record out of a list; the undo puts it back where it stood, unless it is back already. */
export function removeRecord<T extends { id: string }>(cell: Cell<T[]>, id: string): Undo {
  let removed: { record: T; index: number } | null = null;
  cell.update((list) => {
    const index = list.findIndex((r) => r.id === id);
    if (index < 0) return list;
    removed = { record: list[index]!, index };
    return list.filter((r) => r.id !== id);
  });
  return () => {
    const noted = removed as { record: T; index: number } | null;
    if (!noted) return;
    cell.update((list) => {
      if (list.some((r) => r.id === id)) return list;
      const next = [...list];
      next.splice(Math.min(noted.index, next.length), 0, noted.record);
      return next;
    });
  };
}

/** Replaces one entry of a map; the undo brings back the old entry (or none) while the new one stands. */
export function setEntry<V>(cell: Cell<Record<string, V>>, key: string, value: V): Undo {
  const previous: V | undefined = cell.get()[key];
  cell.update((map) => ({ ...map, [key]: value }));
  return () =>
    cell.update((map) => {
      if (map[key] !== value) return map;
      const next = { ...map };
      if (previous !== undefined) next[key] = previous;
      else delete next[key];
      return next;
    });
}
