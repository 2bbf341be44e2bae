// What the many-device simulation checks, read straight from PostgreSQL and the devices' SQLite
// files: no personal field of an encrypted account in the clear, no row of one account under
// another, and, once everything has settled, every device equal to the server and every row the
// last write of some device.
import { expect } from 'vitest';
import { deriveE2EEKey, e2eeFields, openRow } from '../../data/e2ee';
import type { Device } from './devices';
import type { TestServer } from './serverHarness';

type Row = Record<string, unknown>;
export const simTables = { contacts: 'id', rel_categories: 'id', reminders: 'contact_id' } as const;
export type SimTable = keyof typeof simTables;
const sealedTables = ['contacts', 'rel_categories'] as const;

export interface SimAccount {
  email: string;
  id: string;
  passphrase: string;
  /** Server time at which the sim first saw the account's encryption configured, or null. */
  sealedSince: string | null;
}

/** A device's rows of one owner, keyed by id, without the pending mark. */
export function localRows(d: Device, table: SimTable, owner: string, where = ''): Map<string, Row> {
  const out = new Map<string, Row>();
  const sql = `SELECT * FROM ${table} WHERE user_id = ? ${where}`;
  for (const r of d.sql.prepare(sql).all(owner) as Row[]) {
    const { synced: _synced, ...rest } = r;
    out.set(String(r[simTables[table]]), rest);
  }
  return out;
}

function serverJson(server: TestServer, statement: string): Row[] {
  const text = server.sql(`select coalesce(json_agg(t), '[]')::text from (${statement}) t`);
  return JSON.parse(text) as Row[];
}

const plainTest = (table: (typeof sealedTables)[number]) =>
  e2eeFields[table].map((f) => `coalesce(${f}, '') <> ''`).join(' or ');

/**
 * Checked after every step: while an account has encryption configured, nothing personal lands
 * on the server in the clear, and no row of an account is stored under another.
 */
export function checkServerAlways(
  server: TestServer,
  accounts: SimAccount[],
  idsOf: Map<string, string>,
  step: number,
) {
  for (const account of accounts) {
    const configured = server.sql(`select count(*) from e2ee_config where user_id = '${account.id}'`) === '1';
    if (!configured) account.sealedSince = null;
    else if (account.sealedSince === null) account.sealedSince = server.sql('select clock_timestamp()::text');
    if (account.sealedSince !== null) {
      for (const table of sealedTables) {
        const plain = serverJson(
          server,
          `select id, ${e2eeFields[table].join(', ')} from ${table} where user_id = '${account.id}'
           and changed_at > '${account.sealedSince}' and (${plainTest(table)})`,
        );
        expect(plain, `step ${step}: plain ${table} on the server of an encrypted account`).toEqual([]);
      }
    }
  }
  for (const table of sealedTables) {
    for (const r of serverJson(server, `select id, user_id from ${table}`)) {
      const owner = idsOf.get(String(r.id));
      if (owner === undefined) continue; // a preset category made by the server
      expect(r.user_id, `step ${step}: ${table} ${String(r.id)} stored under another account`).toBe(owner);
    }
  }
}

const keys = new Map<string, Promise<CryptoKey>>();
function keyFor(passphrase: string, salt: string): Promise<CryptoKey> {
  const k = `${passphrase}\u0000${salt}`;
  if (!keys.has(k)) keys.set(k, deriveE2EEKey(passphrase, salt));
  return keys.get(k)!;
}

/** The server's rows of an account, sealed ones opened with the account's own key. */
export async function serverRows(server: TestServer, table: SimTable, account: SimAccount): Promise<Map<string, Row>> {
  const columns = table === 'reminders' ? 'contact_id, user_id, frequency_days, enabled, updated_at, deleted_at' : `*`;
  const rows = serverJson(server, `select ${columns} from ${table} where user_id = '${account.id}'`);
  const salt = server.sql(`select salt from e2ee_config where user_id = '${account.id}'`);
  const out = new Map<string, Row>();
  for (const raw of rows) {
    let row: Row | null = raw;
    if (table !== 'reminders') {
      if (typeof raw.enc === 'string' && raw.enc !== '') {
        expect(salt, `${table} ${String(raw.id)} sealed while the account has no encryption`).not.toBe('');
        row = await openRow(await keyFor(account.passphrase, salt), table, raw);
        expect(row, `${table} ${String(raw.id)} does not open with its account's key`).not.toBeNull();
      }
      const { enc: _enc, changed_at: _c, ...rest } = row!;
      row = rest;
    }
    out.set(String(raw[simTables[table]]), row!);
  }
  return out;
}

/** Plain values as SQLite and PostgreSQL's JSON both give them. */
function normal(row: Row | undefined): Row | undefined {
  if (!row) return row;
  return Object.fromEntries(Object.entries(row).map(([k, v]) => [k, typeof v === 'number' ? v : (v ?? null)]));
}

/**
 * Checked once everything settled: each device signed in to an account holds exactly the
 * server's rows of it, and each row is the last write some device made to it.
 */
export async function checkSettled(
  server: TestServer,
  devices: Device[],
  accounts: SimAccount[],
  lastWrites: Map<Device, Map<string, Row>>,
  heldElsewhere: (key: string) => boolean,
) {
  for (const account of accounts) {
    const signedIn = devices.filter((d) => d.owner === account.id);
    for (const table of Object.keys(simTables) as SimTable[]) {
      const onServer = await serverRows(server, table, account);
      for (const d of signedIn) {
        const local = localRows(d, table, account.id);
        expect(
          [...local.entries()].map(([k, v]) => [k, normal(v)]).sort(),
          `${table} of ${account.email} on a device`,
        ).toEqual([...onServer.entries()].map(([k, v]) => [k, normal(v)]).sort());
      }
      for (const [id, row] of onServer) {
        const key = `${table}:${id}`;
        if (heldElsewhere(key)) continue;
        const candidates = devices.map((d) => lastWrites.get(d)!.get(key)).filter(Boolean);
        if (candidates.length === 0) continue; // a preset category made by the server
        expect(candidates.map(normal), `${key} is no device's last write`).toContainEqual(normal(row));
      }
    }
  }
}
