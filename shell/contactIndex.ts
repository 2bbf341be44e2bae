// Position of each contact in the shell's list, kept with the list itself. An edit of one
// contact makes a new list in the same order, so the new list takes the old one's index and the
// next edit finds its contact without a scan.
import type { Contact } from '../data/records';

const indexes = new WeakMap<readonly Contact[], Map<string, number>>();

function indexOf(list: readonly Contact[]): Map<string, number> {
  let index = indexes.get(list);
  if (!index) {
    index = new Map();
    for (let i = 0; i < list.length; i++) index.set(list[i]!.id, i);
    indexes.set(list, index);
  }
  return index;
}

export function findContact(list: readonly Contact[], id: string): Contact | undefined {
  const i = indexOf(list).get(id);
  return i === undefined ? undefined : list[i];
}

/** The list with one contact replaced by `change` of it; the same list when the id is absent. */
export function replaceContact(list: Contact[], id: string, change: (c: Contact) => Contact): Contact[] {
  const index = indexOf(list);
  const i = index.get(id);
  if (i === undefined) return list;
  const before = list[i]!;
  const after = change(before);
  if (after === before) return list;
  const next = list.slice();
  next[i] = after;
  indexes.set(next, index);
  return next;
}
