// Reads of the local store: a fixed number of selects per load, whatever the number of rows.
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

/** Once the contacts' last rowid reaches this, a read is split in two halves the host reads at once. */
export const splitReadFrom = 10_000;

// SQLite's order of values, lowest first: NULL, numbers, texts, anything else.
function typeRank(value: unknown): number {
  if (value === null || value === undefined) return 0;
  if (typeof value === 'number') return 1;
  return typeof value === 'string' ? 2 : 3;
}

function strengthAbove(a: unknown, b: unknown): boolean {
  const ra = typeRank(a);
  const rb = typeRank(b);
  if (ra !== rb) return ra > rb;
  return ra === 1 || ra === 2 ? (a as number | string) > (b as number | string) : false;
}

/**
 * Merges two lists read by strength descending, then rowid, where every row of `older` has a
 * lower rowid than every row of `newer`: on equal strength the older row comes first, which is
 * the order one read of both would give.
 */
function mergeByStrength(older: Contact[], newer: Contact[]): Contact[] {
  const out: Contact[] = new Array<Contact>(older.length + newer.length);
  let i = 0;
  let j = 0;
  let k = 0;
  while (i < older.length && j < newer.length) {
    out[k++] = strengthAbove(newer[j]!.strength, older[i]!.strength) ? newer[j++]! : older[i++]!;
  }
  while (i < older.length) out[k++] = older[i++]!;
  while (j < newer.length) out[k++] = newer[j++]!;
  return out;
}

// rowid breaks ties so rows of equal strength keep the table's natural order.
const contactsQuery = (range: string) =>
  `SELECT ${contactList} FROM contacts WHERE user_id = ? AND deleted_at IS NULL${range} ORDER BY strength DESC, rowid`;

/**
 * The owner's live contacts by strength. A big table is read as two halves of the rowid range,
 * built by two host threads at once and merged here. A row keeps its rowid for life (contacts are
 * updated in place and deleted softly), so each row lands in exactly one half even when a write
 * comes between the two.
 */
async function readContacts(db: BridgeHandle, owner: string, splitFrom: number): Promise<Contact[]> {
  const shape = { keys: contactColumns, fixed: { user_id: owner, deleted_at: null } };
  const [top] = await db.select<{ last: unknown }>('SELECT max(rowid) AS last FROM contacts');
  const last = Number(top?.last ?? 0);
  if (!Number.isSafeInteger(last) || last < splitFrom) return db.select<Contact>(contactsQuery(''), [owner], shape);
  const pivot = Math.floor(last / 2);
  const [older, newer] = await Promise.all([
    db.select<Contact>(contactsQuery(' AND rowid <= ?'), [owner, pivot], shape),
    db.select<Contact>(contactsQuery(' AND rowid > ?'), [owner, pivot], shape),
  ]);
  return mergeByStrength(older, newer);
}

export async function readLocal(db: BridgeHandle, owner: string, splitFrom = splitReadFrom): Promise<LoadResult> {
  // Asked together: the host answers the small tables while the contacts are still on their way.
  const [contacts, categories, reminderRows] = await Promise.all([
    readContacts(db, owner, splitFrom),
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
