// Optimistic changes of contacts: the shell's list and the selected copy shown in the detail
// panel take the same change, and the undo reverts exactly that change in both.
import type { Contact } from '../data/records';
import { replaceContact } from './contactIndex';
import type { Undo } from './optimistic';
import { changeRecord, changeRecords, pick, revertFields } from './recordChanges';
import type { ShellCells } from './useShellData';

/** Applies per-contact field changes to the list and to the selected copy. */
export function changeContacts(cells: ShellCells, changeFor: (c: Contact) => Partial<Contact> | null): Undo {
  const undoList = changeRecords(cells.contacts, changeFor);
  const undoSelected = changeRecord(cells.selected, changeFor);
  return () => {
    undoList();
    undoSelected();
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
  const undoSelected = changeRecord(cells.selected, (sel) => (sel.id === contactId ? after : null));
  return () => {
    const listBefore = before as Partial<Contact> | null;
    if (listBefore)
      cells.contacts.update((list) => replaceContact(list, contactId, (c) => revertFields(c, listBefore, after)));
    undoSelected();
  };
}
