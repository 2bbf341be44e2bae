// Pull: the rows changed on the backend since the table's cursor, in one select, written into
// the local table in one statement. Rows pending on this device are left alone: a write made
// while the synchronisation ran must not be replaced by the backend's older version.
import type { BindValue, BridgeHandle } from './bridge';
import { now } from './records';
import { ownerMeta, setOwnerMeta } from './syncMeta';
import { changeStamp, type Remote } from './syncRemote';
import { ownerInServerKey, sealedColumns, syncedTables, syncOrder, tableColumns, type SyncedTable } from './tables';

type Row = Record<string, unknown>;

/**
 * Opens a table's sealed rows; gives each row back plain, or null to skip it (a table with
 * nothing sealed comes back as it is). `resend` is set on
 * a row whose form on the server does not fit the account any more (plain while the account is
 * encrypted): it is applied and then sent again in the account's form.
 */
export type Opener = (table: SyncedTable, rows: Row[]) => Promise<(OpenedRow | null)[]>;
export type OpenedRow = Row & { resend?: boolean };

const cursorKey = (table: SyncedTable) => `pull_${table}` as const;

async function fetchSince(
  remote: Remote,
  table: string,
  columns: string,
  owner: string,
  since: string,
): Promise<Row[]> {
  let query = remote.from(table).select(columns).eq('user_id', owner);
  if (since) query = query.gt(changeStamp, since);
  const { data, error } = await query.order(changeStamp, { ascending: true });
  if (error) throw new Error(`pull ${table}: ${error.message}`);
  return (data ?? []) as unknown as Row[];
}

function upsertStatement(table: string, columns: readonly string[], key: string, ownerKept: boolean): string {
  // A kept owner is bound first: its placeholder stands before the one of the rows.
  const kept = (c: string) => ownerKept && c === 'user_id';
  const picks = columns.map((c) => (kept(c) ? '?' : `value ->> '$.${c}'`));
  const updates = columns.filter((c) => c !== key && !kept(c)).map((c) => `${c} = excluded.${c}`);
  return `INSERT INTO ${table} (${columns.join(', ')}, synced)
    SELECT ${picks.join(', ')}, 1 FROM json_each(?) WHERE true
    ON CONFLICT(${key}) DO UPDATE SET ${[...updates, 'synced = 1'].join(', ')}
    WHERE ${table}.synced = 1`;
}

async function markPending(db: BridgeHandle, table: SyncedTable, owner: string, ids: string[]): Promise<void> {
  if (ids.length === 0) return;
  const { key } = syncedTables[table];
  await db.execute(
    `UPDATE ${table} SET synced = 0 WHERE user_id = ? AND synced = 1 AND ${key} IN (SELECT value FROM json_each(?))`,
    [owner, JSON.stringify(ids)],
  );
}

/** Pulls a table; true when the backend sent one or more rows, even if all were skipped. */
export async function pullTable(
  db: BridgeHandle,
  remote: Remote,
  owner: string,
  table: SyncedTable,
  open: Opener,
  resent: { rows: number; stamps?: Map<string, string> } = { rows: 0 },
): Promise<boolean> {
  const { key } = syncedTables[table];
  const columns = tableColumns[table];
  // A reminder keeps the owner it has locally: see `serverKey`.
  const ownerKept = ownerInServerKey(table);
  const fetched = columns.filter((c) => !(ownerKept && c === 'user_id'));
  const sealed = sealedColumns(table).length > 0;
  const cursor = cursorKey(table);
  const rows = await fetchSince(
    remote,
    table,
    [...fetched, ...(sealed ? ['enc'] : []), changeStamp].join(','),
    owner,
    await ownerMeta(db, owner, cursor),
  );
  if (rows.length === 0) return false;
  const opened = await open(table, rows);
  const plain: Row[] = [];
  const resend = new Map<string, string>();
  let latest = '';
  opened.forEach((row, i) => {
    if (!row) return;
    plain.push(Object.fromEntries(fetched.map((c) => [c, row[c] ?? null])));
    if (row.resend) resend.set(String(row[key]), String(rows[i][changeStamp] ?? ''));
    latest = String(rows[i][changeStamp] ?? latest);
  });
  // A row pending here keeps this device's own edit: the pull leaves it, and it is no copy to send back.
  if (resend.size) {
    const own = await db.select<Record<string, unknown>>(
      `SELECT ${key} FROM ${table} WHERE user_id = ? AND synced = 0 AND ${key} IN (SELECT value FROM json_each(?))`,
      [owner, JSON.stringify([...resend.keys()])],
    );
    own.forEach((row) => resend.delete(String(row[key])));
  }
  if (plain.length) {
    await db.execute(upsertStatement(table, columns, key, ownerKept), [
      ...(ownerKept ? [owner] : []),
      JSON.stringify(plain),
    ] as BindValue[]);
  }
  await markPending(db, table, owner, [...resend.keys()]);
  resend.forEach((stamp, id) => resent.stamps?.set(id, stamp));
  resent.rows += resend.size;
  // Rows arrive in stamp order, so the last applied one carries the greatest stamp.
  if (latest) await setOwnerMeta(db, owner, cursor, latest);
  return true;
}

/**
 * A contact that points at a deleted category (deleted on one device while another assigned
 * it) has no category: it reads and is pushed as such. Returns how many contacts changed.
 */
export async function dropDeletedCategories(db: BridgeHandle, owner: string): Promise<number> {
  const { rowsAffected } = await db.execute(
    `UPDATE contacts SET category_id = NULL, updated_at = ?, synced = 0
     WHERE user_id = ? AND category_id IN (SELECT id FROM rel_categories WHERE user_id = ? AND deleted_at IS NOT NULL)`,
    [now(), owner, owner],
  );
  return rowsAffected;
}

/** Makes the owner's next pull of the sealed tables start from the beginning. */
export async function forgetSealedCursors(db: BridgeHandle, owner: string): Promise<void> {
  for (const table of syncOrder) if (sealedColumns(table).length) await setOwnerMeta(db, owner, cursorKey(table), '');
}
