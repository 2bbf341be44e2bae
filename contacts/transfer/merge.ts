// Merging two contacts that are the same person. The first of the pair survives with the
// field values the user picked; it keeps the sum of both interaction counts, the later
// last contact, both notes, and the category and reminder the user picked. The second is
// soft-deleted, so every device drops it at its next synchronisation.
import { emptyBatch, type RecordBatch } from '../../data/recordBatch';
import type { Contact, ContactPatch, ReminderSetting } from '../../data/records';
import { columnsWith, contactsTable } from '../../data/tables';

/** The fields on which the user picks a side, in the order the merge view shows them. */
export const mergeFields = columnsWith(contactsTable.columns, 'merge');
export type MergeField = (typeof mergeFields)[number];

export type Side = 'a' | 'b';

export interface MergeChoices {
  fields: Partial<Record<MergeField, Side>>;
  category: Side;
  /** Whose reminder the merged contact keeps; 'none' leaves it without one. */
  reminder: Side | 'none';
}

const blank = (v: string | null | undefined) => !v || !v.trim();

/** Fields on which the two differ and both have a value: the ones the user must choose. */
export function differingFields(a: Contact, b: Contact): MergeField[] {
  return mergeFields.filter((f) => !blank(a[f]) && !blank(b[f]) && a[f]!.trim() !== b[f]!.trim());
}

/** Defaults: the first contact's values, its category and reminder when it has them. */
export function defaultChoices(
  a: Contact,
  b: Contact,
  reminders: Record<string, ReminderSetting | undefined>,
): MergeChoices {
  return {
    fields: Object.fromEntries(differingFields(a, b).map((f) => [f, 'a'])),
    category: a.category_id || !b.category_id ? 'a' : 'b',
    reminder: reminders[a.id] ? 'a' : reminders[b.id] ? 'b' : 'none',
  };
}

function joinNotes(a: string | null, b: string | null): string | null {
  if (blank(a)) return blank(b) ? null : b;
  if (blank(b) || a!.includes(b!.trim())) return a;
  return `${a}\n\n${b}`;
}

function later(a: string | null, b: string | null): string | null {
  if (!a) return b;
  if (!b) return a;
  return Date.parse(b) > Date.parse(a) ? b : a;
}

export interface MergeResult {
  merged: Contact;
  dropId: string;
  reminder: ReminderSetting | null;
  batch: RecordBatch;
}

export function mergePair(
  a: Contact,
  b: Contact,
  choices: MergeChoices,
  reminders: Record<string, ReminderSetting | undefined>,
): MergeResult {
  const patch: ContactPatch = {};
  for (const f of mergeFields) {
    if (f === 'name') continue;
    const side = choices.fields[f] ?? 'a';
    const picked = side === 'a' ? a[f] : b[f];
    const other = side === 'a' ? b[f] : a[f];
    // A value only one of them has is never dropped.
    patch[f] = blank(picked) ? (blank(other) ? a[f] : other) : picked;
  }
  patch.name = (choices.fields.name === 'b' ? b.name : a.name) || a.name || b.name;
  patch.notes = joinNotes(a.notes, b.notes);
  patch.interaction_count = (a.interaction_count ?? 0) + (b.interaction_count ?? 0);
  patch.last_contact_at = later(a.last_contact_at, b.last_contact_at);
  patch.strength = Math.max(a.strength ?? 0, b.strength ?? 0);
  patch.category_id = choices.category === 'a' ? a.category_id : b.category_id;
  const reminder = choices.reminder === 'none' ? null : (reminders[choices.reminder === 'a' ? a.id : b.id] ?? null);

  const batch = emptyBatch();
  batch.updates.push({ id: a.id, patch });
  batch.deletions.push(b.id);
  if (reminder)
    batch.reminders.push({ contact_id: a.id, frequency_days: reminder.frequency_days, enabled: reminder.enabled });
  else if (reminders[a.id]) batch.reminderDeletions.push(a.id);
  if (reminders[b.id]) batch.reminderDeletions.push(b.id);
  return { merged: { ...a, ...patch } as Contact, dropId: b.id, reminder, batch };
}
