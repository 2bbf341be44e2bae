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
  /** The salt of the configuration seen then. */
  sealedSalt?: string | null;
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

/** Where the per-step check has got to: rows changed after `seenUpTo` are looked at next. */
export interface StepWatch {
  seenUpTo: string;
}

const quote = (text: string) => `'${text.replace(/'/g, "''")}'`;

/**
 * Checked after every step, in one query: while an account has encryption configured (since
 * the sim first saw its current salt), nothing personal lands on the server in the clear, and
 * no row changed since the last check sits under an account other than the one that made it.
 */
export function checkServerAlways(
  server: TestServer,
  accounts: SimAccount[],
  idsOf: Map<string, string>,
  watch: StepWatch,
  step: number,
) {
  const sealedSince = accounts
    .filter((a) => a.sealedSince !== null)
    // Only while that very configuration still stands: a switch-off since allows plain rows.
    .map(
      (a) =>
        `(user_id = ${quote(a.id)} and changed_at > ${quote(a.sealedSince!)} and exists (select 1 from e2ee_config e where e.user_id = ${quote(a.id)} and e.salt = ${quote(a.sealedSalt ?? '')}))`,
    );
  const since = sealedSince.length ? sealedSince.join(' or ') : 'false';
  const plain = sealedTables
    .map((t) => `select ${quote(t)} as t, id, user_id, changed_at from ${t} where (${since}) and (${plainTest(t)})`)
    .join(' union all ');
  const changed = sealedTables
    .map((t) => `select id, user_id from ${t} where changed_at > ${quote(watch.seenUpTo)}`)
    .join(' union all ');
  const text = server.sql(`select json_build_object(
      'now', clock_timestamp()::text,
      'configs', (select coalesce(json_agg(json_build_object('user_id', user_id, 'salt', salt)), '[]'::json) from e2ee_config),
      'plain', (select coalesce(json_agg(p), '[]'::json) from (${plain}) p),
      'changed', (select coalesce(json_agg(c), '[]'::json) from (${changed}) c))::text`);
  const seen = JSON.parse(text) as {
    now: string;
    configs: { user_id: string; salt: string }[];
    plain: Row[];
    changed: { id: string; user_id: string }[];
  };
  if (seen.plain.length) {
    const detail = JSON.stringify({ plain: seen.plain, accounts, configs: seen.configs });
    expect.fail(`step ${step}: plain personal fields on the server of an encrypted account: ${detail}`);
  }
  for (const r of seen.changed) {
    const owner = idsOf.get(r.id);
    if (owner !== undefined) expect(r.user_id, `step ${step}: ${r.id} stored under another account`).toBe(owner);
  }
  for (const account of accounts) {
    const config = seen.configs.find((c) => c.user_id === account.id);
    // A new salt is a new configuration: what went up plain before it was allowed then.
    if (!config) account.sealedSince = null;
    else if (account.sealedSince === null || account.sealedSalt !== config.salt) account.sealedSince = seen.now;
    account.sealedSalt = config?.salt ?? null;
  }
  watch.seenUpTo = seen.now;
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
      expect(
        raw.expected_changed_at ?? raw.sealed_with ?? null,
        `${table} ${String(raw.id)} stored a write check`,
      ).toBeNull();
      const { enc: _enc, changed_at: _c, expected_changed_at: _guard, sealed_with: _salt, ...rest } = row!;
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

const sortedText = (row: Row | undefined) => JSON.stringify(Object.entries(row ?? {}).sort());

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
        const candidates = devices.map((d) => lastWrites.get(d)!.get(key)).filter((c): c is Row => c !== undefined);
        if (candidates.length === 0) continue; // a preset category made by the server
        // A contact left on a category deleted meanwhile loses it (with a new stamp) on a pull;
        // the category may have come back since, when an older copy of it was pushed later.
        const lostCategory = (c: Row) =>
          table === 'contacts' &&
          row.category_id === null &&
          sortedText(normal({ ...c, category_id: null, updated_at: row.updated_at })) === sortedText(normal(row));
        const found = candidates.some((c) => sortedText(normal(c)) === sortedText(normal(row)) || lostCategory(c));
        if (!found) {
          const text = JSON.stringify({ server: normal(row), lastWrites: candidates.map(normal) }, null, 1);
          expect.fail(`${key} is no device's last write:\n${text}`);
        }
      }
    }
  }
}

/** A small seeded generator: the same seed plays the same run. */
export function mulberry32(a: number) {
  return () => {
    a |= 0;
    a = (a + 0x6d2b79f5) | 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
