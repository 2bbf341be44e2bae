// Position of each contact in the shell's list, kept with the list itself. An edit of one
// contact makes a new list in the same order, so the new list takes the old one's index and the
// next edit finds its contact without a scan.
import { inLaterSlices } from '../data/inLaterSlices';
import type { Contact } from '../data/records';

const indexes = new WeakMap<readonly Contact[], Map<string, number>>();

// Indexing 50 000 contacts takes longer than a frame, so a list that arrives whole (a load, a
// refresh) is indexed in later tasks; until then a lookup scans, which is quicker than indexing.
function positionOf(list: readonly Contact[], id: string): number | undefined {
  const index = indexes.get(list);
  if (index) return index.get(id);
  const i = list.findIndex((c) => c.id === id);
  return i < 0 ? undefined : i;
}

/**
 * Indexes `list` a slice at a time in later tasks, so that edits find their contact without a
 * scan and without the first of them paying for the index. Returns what cancels it.
 */
export function prepareContactIndex(list: readonly Contact[], slice = 10_000): () => void {
  if (indexes.has(list)) return () => undefined;
  const index = new Map<string, number>();
  return inLaterSlices(
    list.length,
    slice,
    (from, to) => {
      for (let i = from; i < to; i++) index.set(list[i]!.id, i);
    },
    () => {
      if (!indexes.has(list)) indexes.set(list, index);
    },
  );
}

export function hasContactIndex(list: readonly Contact[]): boolean {
  return indexes.has(list);
}

export function findContact(list: readonly Contact[], id: string): Contact | undefined {
  const i = positionOf(list, id);
  return i === undefined ? undefined : list[i];
}

/** The list with one contact replaced by `change` of it; the same list when the id is absent. */
export function replaceContact(list: Contact[], id: string, change: (c: Contact) => Contact): Contact[] {
  const i = positionOf(list, id);
  if (i === undefined) return list;
  const before = list[i]!;
  const after = change(before);
  if (after === before) return list;
  const next = list.slice();
  next[i] = after;
  const index = indexes.get(list);
  if (index) indexes.set(next, index);
  return next;
}
