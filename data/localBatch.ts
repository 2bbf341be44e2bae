// The statements of a record batch for the local store. Many rows go in one statement
// (the rows travel as one JSON list, read with json_each), and the whole list runs in one
// transaction through the bridge. Every row written is the owner's and pending.
import type { BatchStatement, BindValue } from './bridge';
import { contactPatchFields, patchAssignments } from './localWrites';
import type { RecordBatch } from './recordBatch';
import { contactColumns, type Contact } from './records';

// Columns of a new contact taken from the JSON row; owner and stamps are bound.
const contactValueColumns = contactColumns.filter(
  (c) => !['user_id', 'created_at', 'updated_at', 'deleted_at'].includes(c),
);

// Well under the 32 766 parameters a statement may bind.
const contactsPerStatement = 800;

function jsonList(rows: readonly unknown[]): BindValue {
  return JSON.stringify(rows);
}

// Plain loops: building ~170 000 values for ten thousand contacts with nested maps and a
// spread cost several times as much in the app's engine.
function contactValues(contacts: readonly Contact[], head: BindValue[]): BindValue[] {
  const values = head;
  for (const c of contacts) for (const k of contactValueColumns) values.push(c[k] as BindValue);
  return values;
}

export function batchStatements(owner: string, batch: RecordBatch, t: string): BatchStatement[] {
  const out: BatchStatement[] = [];
  if (batch.categories.length) {
    out.push({
      query: `INSERT INTO rel_categories (id, user_id, name, color, sort, preset_key, created_at, updated_at, synced)
        SELECT value ->> '$.id', ?, value ->> '$.name', value ->> '$.color', value ->> '$.sort', '', ?, ?, 0
        FROM json_each(?)`,
      values: [owner, t, t, jsonList(batch.categories)],
    });
  }
  // Contacts go in as bound rows of a VALUES list, a few hundred per statement: binding is
  // several times faster than reading every field back out of one JSON text.
  for (let i = 0; i < batch.contacts.length; i += contactsPerStatement) {
    const part = batch.contacts.slice(i, i + contactsPerStatement);
    const row = `(${contactValueColumns.map(() => '?').join(', ')})`;
    const picks = contactValueColumns.map((_, k) => `column${k + 1}`);
    out.push({
      query: `INSERT INTO contacts (${contactValueColumns.join(', ')}, user_id, created_at, updated_at, synced)
        SELECT ${picks.join(', ')}, ?, ?, ?, 0 FROM (VALUES ${part.map(() => row).join(', ')})`,
      // The owner and stamps stand before the rows in the text, so they are bound first.
      values: contactValues(part, [owner, t, t]),
    });
  }
  for (const { id, patch } of batch.updates) {
    const { columns, values } = patchAssignments(patch, contactPatchFields, 'contact');
    const sets = [...columns.map((c) => `${c} = ?`), 'updated_at = ?', 'synced = 0'].join(', ');
    out.push({ query: `UPDATE contacts SET ${sets} WHERE id = ? AND user_id = ?`, values: [...values, t, id, owner] });
  }
  if (batch.deletions.length) {
    out.push({
      query: `UPDATE contacts SET deleted_at = ?, updated_at = ?, synced = 0
        WHERE user_id = ? AND deleted_at IS NULL AND id IN (SELECT value FROM json_each(?))`,
      values: [t, t, owner, jsonList(batch.deletions)],
    });
  }
  if (batch.reminderDeletions.length) {
    out.push({
      query: `UPDATE reminders SET deleted_at = ?, updated_at = ?, synced = 0
        WHERE deleted_at IS NULL AND contact_id IN (SELECT value FROM json_each(?))`,
      values: [t, t, jsonList(batch.reminderDeletions)],
    });
  }
  if (batch.reminders.length) {
    // Same rule as a single reminder: an existing row is revived and keeps its owner.
    out.push({
      query: `INSERT INTO reminders (contact_id, user_id, frequency_days, enabled, updated_at, deleted_at, synced)
        SELECT value ->> '$.contact_id', ?, value ->> '$.frequency_days', value ->> '$.enabled', ?, NULL, 0
        FROM json_each(?) WHERE true
        ON CONFLICT(contact_id) DO UPDATE SET frequency_days = excluded.frequency_days, enabled = excluded.enabled,
          updated_at = excluded.updated_at, deleted_at = NULL, synced = 0`,
      values: [owner, t, jsonList(batch.reminders)],
    });
  }
  return out;
}
