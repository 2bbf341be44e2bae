// Many changes that land together or not at all: an import (new categories, contacts and
// reminders, and merges into contacts already present) or the merge of two duplicates.
import type { Contact, ContactPatch, NewCategory, ReminderSetting } from './records';

export interface BatchReminder extends ReminderSetting {
  contact_id: string;
}

export interface ContactUpdate {
  id: string;
  patch: ContactPatch;
}

export interface RecordBatch {
  categories: NewCategory[];
  /** Whole new records; the store sets the owner, the stamps and the pending mark. */
  contacts: Contact[];
  updates: ContactUpdate[];
  /** Contacts to soft-delete, so every device drops them at its next synchronisation. */
  deletions: string[];
  reminders: BatchReminder[];
  /** Contacts whose reminder is switched off for good (soft-deleted). */
  reminderDeletions: string[];
}

export function emptyBatch(): RecordBatch {
  return { categories: [], contacts: [], updates: [], deletions: [], reminders: [], reminderDeletions: [] };
}

export function batchIsEmpty(b: RecordBatch): boolean {
  return (
    !b.categories.length &&
    !b.contacts.length &&
    !b.updates.length &&
    !b.deletions.length &&
    !b.reminders.length &&
    !b.reminderDeletions.length
  );
}
