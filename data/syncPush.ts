// Push: every pending row of a table in one upsert, then one statement that marks in step
// exactly the rows that still hold what was sent. A row written again while the push was under
// way keeps its pending mark and goes out with a later synchronisation. Every column is compared,
// not only updated_at: two writes within one millisecond share a stamp.
import type { BindValue, BridgeHandle } from './bridge';
import { expectedStamp, type Remote } from './syncRemote';
import { syncedTables, tableColumns, type SyncedTable } from './tables';

type Row = Record<string, unknown>;

/**
 * Seals a table's rows for the push; null when this device may not push the table now. A table
 * with nothing sealed goes out as it is.
 */
export type Sealer = (table: SyncedTable, rows: Row[]) => Promise<Row[] | null>;

/**
 * The rows as one JSON array body. Handed a plain array, the client first collects every row's
 * keys by concatenating lists, which grows with the square of the row count (about 2 s at 2 000
 * contacts, most of a minute at 10 000). Every row of a push has the same columns, so the server
 * can take them from the body itself; the JSON sent is the same array.
 */
function asOneBody(rows: Row[]): Row {
  return { toJSON: () => rows };
}

async function markInStep(db: BridgeHandle, table: string, key: string, owner: string, sent: Row[]): Promise<void> {
  const columns = Object.keys(sent[0]);
  const same = columns
    .filter((c) => c !== key)
    .map((c) => `t.${c} IS sent.value ->> '$.${c}'`)
    .join(' AND ');
  // One statement whatever the number of rows: the sent rows travel as one JSON value. The CROSS
  // JOIN keeps them the outer loop, so each finds its row by key instead of scanning the table.
  await db.execute(
    `UPDATE ${table} SET synced = 1 WHERE rowid IN (
       SELECT t.rowid FROM json_each(?) AS sent CROSS JOIN ${table} AS t
       ON t.${key} = sent.value ->> '$.${key}'
       WHERE ${same} AND t.user_id = ? AND t.synced = 0)`,
    [JSON.stringify(sent), owner] as BindValue[],
  );
}

/**
 * The server refused the rows' form (plain for an encrypted account, sealed for a plain one,
 * or sealed under a replaced configuration): the account changed since this device looked.
 */
export class FormRefused extends Error {}

/** PostgreSQL's check_violation, which the server's form check raises. */
const formCheckCode = '23514';

export async function pushTable(
  db: BridgeHandle,
  remote: Remote,
  owner: string,
  table: SyncedTable,
  seal: Sealer,
): Promise<void> {
  const rows = await db.select<Row>(
    `SELECT ${tableColumns[table].join(', ')} FROM ${table} WHERE user_id = ? AND synced = 0`,
    [owner],
  );
  await sendRows(db, remote, owner, table, rows, seal);
}

/**
 * Sends rows back in the account's form, in one upsert whose rows each apply only while the
 * server's row still carries the stamp it was pulled with (`expected_changed_at`, checked by the
 * server): a newer edit from another device that landed meanwhile is never overwritten. A row
 * that moved on is left for the next pull.
 */
export async function resendGuarded(
  db: BridgeHandle,
  remote: Remote,
  owner: string,
  table: SyncedTable,
  stamps: Map<string, string>,
  seal: Sealer,
): Promise<void> {
  const { key } = syncedTables[table];
  const rows = await db.select<Row>(
    `SELECT ${tableColumns[table].join(', ')} FROM ${table}
     WHERE user_id = ? AND synced = 0 AND ${key} IN (SELECT value FROM json_each(?))`,
    [owner, JSON.stringify([...stamps.keys()])],
  );
  // Sent, or the server's row moved on: then this copy is older than the server's, which the
  // next pull brings (its stamp is past the cursor). Either way the copy is no longer pending.
  await sendRows(db, remote, owner, table, rows, seal, (r) => ({
    ...r,
    [expectedStamp]: stamps.get(String(r[key])) ?? null,
  }));
}

/** Seals the rows, sends them in one upsert and marks in step those still holding what was sent. */
async function sendRows(
  db: BridgeHandle,
  remote: Remote,
  owner: string,
  table: SyncedTable,
  rows: Row[],
  seal: Sealer,
  annotate: (row: Row) => Row = (row) => row,
): Promise<void> {
  if (rows.length === 0) return;
  const outgoing = await seal(table, rows);
  if (!outgoing) return;
  const { key, serverKey } = syncedTables[table];
  const { error } = await remote.from(table).upsert(asOneBody(outgoing.map(annotate)), { onConflict: serverKey });
  if (error?.code === formCheckCode) throw new FormRefused(`push ${table}: ${error.message}`);
  if (error) throw new Error(`push ${table}: ${error.message}`);
  await markInStep(db, table, key, owner, rows);
}
