// Reads of the local store: three selects per load, whatever the number of rows.
import type { BridgeHandle } from './bridge';
import {
  categoryColumns,
  contactColumns,
  type Category,
  type Contact,
  type LoadResult,
  type ReminderSetting,
} from './records';
import { syncOrder } from './tables';

// Every row read has the owner asked for and no deletion time: those two columns stay out of the
// reply (at 50 000 contacts a sixth of its text) and the bridge fills them in.
const readContactColumns = contactColumns.filter((name) => name !== 'user_id' && name !== 'deleted_at');
const contactList = readContactColumns.join(', ');
const categoryList = categoryColumns.join(', ');

interface ReminderRow extends ReminderSetting {
  contact_id: string;
}

// rowid breaks ties so rows of equal strength or sort keep the table's natural order.
export async function readLocal(db: BridgeHandle, owner: string): Promise<LoadResult> {
  // Asked together: the host answers the small tables while the contacts are still on their way.
  const [contacts, categories, reminderRows] = await Promise.all([
    db.select<Contact>(
      `SELECT ${contactList} FROM contacts WHERE user_id = ? AND deleted_at IS NULL ORDER BY strength DESC, rowid`,
      [owner],
      { keys: contactColumns, fixed: { user_id: owner, deleted_at: null } },
    ),
    db.select<Category>(
      `SELECT ${categoryList} FROM rel_categories WHERE user_id = ? AND deleted_at IS NULL ORDER BY sort ASC, rowid`,
      [owner],
    ),
    db.select<ReminderRow>(
      'SELECT contact_id, frequency_days, enabled, updated_at FROM reminders WHERE user_id = ? AND deleted_at IS NULL AND enabled = 1',
      [owner],
    ),
  ]);
  // fromEntries makes own properties, so no contact id can reach the map's prototype.
  const reminders = Object.fromEntries(
    reminderRows.map((r) => [
      r.contact_id,
      // Only a known time is carried: reads of rows that never had one stay as they were.
      r.updated_at
        ? { frequency_days: r.frequency_days, enabled: r.enabled, updated_at: r.updated_at }
        : { frequency_days: r.frequency_days, enabled: r.enabled },
    ]),
  );
  return { contacts, categories, reminders };
}

/** Rows of the owner that wait to be pushed, deleted ones included. */
export async function countPending(db: BridgeHandle, owner: string): Promise<number> {
  let total = 0;
  for (const table of syncOrder) {
    const rows = await db.select<{ n: unknown }>(
      `SELECT COUNT(*) AS n FROM ${table} WHERE user_id = ? AND synced = 0`,
      [owner],
    );
    total += Number(rows[0]?.n ?? 0) || 0;
  }
  return total;
}
