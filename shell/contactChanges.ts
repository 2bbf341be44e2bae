// Optimistic changes of contacts in the shell's list and the selected copy, each returning the
// operation that reverts exactly what it changed.
import type { Contact } from '../data/records';
import { replaceContact } from './contactIndex';
import type { ShellCells } from './handlers';

export type Undo = () => void;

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

/**
 * Applies per-contact field changes to the list and to the selected copy, and
 * returns the operation that reverts exactly those changes.
 */
export function changeContacts(cells: ShellCells, changeFor: (c: Contact) => Partial<Contact> | null): Undo {
  const listBefore = new Map<string, { before: Partial<Contact>; after: Partial<Contact> }>();
  cells.contacts.update((list) =>
    list.map((c) => {
      const after = changeFor(c);
      if (!after) return c;
      listBefore.set(c.id, { before: pick(c, Object.keys(after) as (keyof Contact)[]), after });
      return { ...c, ...after };
    }),
  );
  let selectedUndo: { id: string; before: Partial<Contact>; after: Partial<Contact> } | null = null;
  cells.selected.update((sel) => {
    if (!sel) return sel;
    const after = changeFor(sel);
    if (!after) return sel;
    selectedUndo = { id: sel.id, before: pick(sel, Object.keys(after) as (keyof Contact)[]), after };
    return { ...sel, ...after };
  });
  return () => {
    cells.contacts.update((list) =>
      list.map((c) => {
        const noted = listBefore.get(c.id);
        return noted ? revertFields(c, noted.before, noted.after) : c;
      }),
    );
    const noted = selectedUndo as { id: string; before: Partial<Contact>; after: Partial<Contact> } | null;
    if (noted) {
      cells.selected.update((sel) => (sel && sel.id === noted.id ? revertFields(sel, noted.before, noted.after) : sel));
    }
  };
}

/** `changeContacts` for one contact, found through the list's index rather than a scan. */
export function changeOneContact(cells: ShellCells, contactId: string, after: Partial<Contact>): Undo {
  let before: Partial<Contact> | null = null;
  cells.contacts.update((list) =>
    replaceContact(list, contactId, (c) => {
      before = pick(c, Object.keys(after) as (keyof Contact)[]);
      return { ...c, ...after };
    }),
  );
  let selectedBefore: Partial<Contact> | null = null;
  cells.selected.update((sel) => {
    if (!sel || sel.id !== contactId) return sel;
    selectedBefore = pick(sel, Object.keys(after) as (keyof Contact)[]);
    return { ...sel, ...after };
  });
  return () => {
    const listBefore = before as Partial<Contact> | null;
    if (listBefore) cells.contacts.update((list) => replaceContact(list, contactId, (c) => revertFields(c, listBefore, after)));
    const selBefore = selectedBefore as Partial<Contact> | null;
    if (selBefore) {
      cells.selected.update((sel) => (sel && sel.id === contactId ? revertFields(sel, selBefore, after) : sel));
    }
  };
}
