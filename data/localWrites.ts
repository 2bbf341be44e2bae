// The local store's writes. Every statement that changes a record sets its `synced`
// to 0 in the same statement, so the row waits to be pushed.
import type { BindValue, BridgeHandle } from './bridge';
import {
  categoryColumns,
  contactColumns,
  now,
  type CategoryPatch,
  type ContactPatch,
  type NewCategory,
  type NewContact,
  type ReminderSetting,
} from './records';
import { syncOrder } from './tables';

// Identity, owner and time stamps belong to the store, never to a patch.
const storeOwned = new Set(['id', 'user_id', 'created_at', 'updated_at', 'deleted_at']);
export const contactPatchFields = new Set<string>(contactColumns.filter((c) => !storeOwned.has(c)));
const categoryPatchFields = new Set<string>(categoryColumns.filter((c) => !storeOwned.has(c)));

interface Assignments {
  columns: string[];
  values: BindValue[];
}

/**
 * Patch keys become column names in the statement text, so only known fields pass.
 * A key whose value is undefined is left out, as it would be on its way to the backend.
 */
export function patchAssignments(patch: object, allowed: ReadonlySet<string>, record: string): Assignments {
  const columns: string[] = [];
  const values: BindValue[] = [];
  for (const [key, value] of Object.entries(patch)) {
    if (value === undefined) continue;
    if (!allowed.has(key)) throw new Error(`${record} has no field "${key}" that can be changed`);
    columns.push(key);
    values.push(value as BindValue);
  }
  return { columns, values };
}

function setClause(columns: readonly string[]): string {
  return [...columns.map((c) => `${c} = ?`), 'updated_at = ?', 'synced = 0'].join(', ');
}

export async function insertContact(db: BridgeHandle, owner: string, c: NewContact): Promise<void> {
  const t = now();
  await db.execute(
    `INSERT INTO contacts (id, user_id, name, company, role, phone, strength, interaction_count, is_demo, created_at, updated_at, synced)
     VALUES (?, ?, ?, ?, ?, ?, 50, 0, 0, ?, ?, 0)`,
    [c.id, owner, c.name, c.company ?? '', c.role ?? '', c.phone ?? '', t, t],
  );
}

export async function writeContact(db: BridgeHandle, owner: string, id: string, patch: ContactPatch): Promise<void> {
  const { columns, values } = patchAssignments(patch, contactPatchFields, 'contact');
  await db.execute(`UPDATE contacts SET ${setClause(columns)} WHERE id = ? AND user_id = ?`, [
    ...values,
    now(),
    id,
    owner,
  ]);
}

export async function assignCategory(
  db: BridgeHandle,
  owner: string,
  ids: readonly string[],
  categoryId: string | null,
): Promise<void> {
  if (ids.length === 0) return;
  const marks = ids.map(() => '?').join(', ');
  await db.execute(
    `UPDATE contacts SET category_id = ?, updated_at = ?, synced = 0 WHERE user_id = ? AND id IN (${marks})`,
    [categoryId, now(), owner, ...ids],
  );
}

export async function insertCategory(db: BridgeHandle, owner: string, c: NewCategory): Promise<void> {
  const t = now();
  await db.execute(
    `INSERT INTO rel_categories (id, user_id, name, color, sort, preset_key, created_at, updated_at, synced)
     VALUES (?, ?, ?, ?, ?, '', ?, ?, 0)`,
    [c.id, owner, c.name, c.color, c.sort, t, t],
  );
}

/** Returns false when the patch was empty and nothing was written. */
export async function writeCategory(
  db: BridgeHandle,
  owner: string,
  id: string,
  patch: CategoryPatch,
): Promise<boolean> {
  const { columns, values } = patchAssignments(patch, categoryPatchFields, 'category');
  if (columns.length === 0) return false;
  await db.execute(`UPDATE rel_categories SET ${setClause(columns)} WHERE id = ? AND user_id = ?`, [
    ...values,
    now(),
    id,
    owner,
  ]);
  return true;
}

// Two statements without a transaction: if the second fails the category stays deleted
// and the caller hears of the failure.
export async function removeCategory(db: BridgeHandle, owner: string, id: string): Promise<void> {
  const t = now();
  await db.execute(
    'UPDATE rel_categories SET deleted_at = ?, updated_at = ?, synced = 0 WHERE id = ? AND user_id = ?',
    [t, t, id, owner],
  );
  await db.execute(
    'UPDATE contacts SET category_id = NULL, updated_at = ?, synced = 0 WHERE category_id = ? AND user_id = ?',
    [t, id, owner],
  );
}

// One reminder per contact: an existing row (deleted or not) is revived with the new
// values and keeps its owner.
export async function upsertReminder(
  db: BridgeHandle,
  owner: string,
  contactId: string,
  setting: ReminderSetting,
): Promise<void> {
  await db.execute(
    `INSERT INTO reminders (contact_id, user_id, frequency_days, enabled, updated_at, deleted_at, synced)
     VALUES (?, ?, ?, ?, ?, NULL, 0)
     ON CONFLICT(contact_id) DO UPDATE SET
       frequency_days = excluded.frequency_days,
       enabled = excluded.enabled,
       updated_at = excluded.updated_at,
       deleted_at = NULL,
       synced = 0`,
    [contactId, owner, setting.frequency_days, setting.enabled, now()],
  );
}

/** Moves every row of one owner (deleted ones too) in every synced table to another, pending; stamps stay. */
export async function moveOwner(db: BridgeHandle, fromOwner: string, toOwner: string): Promise<void> {
  if (fromOwner === toOwner) return;
  for (const table of syncOrder) {
    await db.execute(`UPDATE ${table} SET user_id = ?, synced = 0 WHERE user_id = ?`, [toOwner, fromOwner]);
  }
}
