// End-to-end encryption of synchronised rows: which fields leave the machine only inside the
// envelope, sealing a row for the push, opening a pulled row, and the account's verifier.
import { openEnvelope, sealEnvelope } from './e2eeCrypto';
import { perTable, sealedColumns, type SyncedTable } from './tables';

export { deriveE2EEKey, newSalt, openEnvelope, sealEnvelope, EnvelopeError } from './e2eeCrypto';

/** Sealed into every account's verifier; every client of an account must use this exact text. */
export const e2eeMarker = 'tenvra-e2ee-v1';

/** The fields each table seals, in the order they are placed in the sealed object (see tables.ts). */
export const e2eeFields = perTable(sealedColumns);

type Row = Record<string, unknown>;

/** Name of the credential-store entry that remembers an account's passphrase on this machine. */
export function e2eePassKey(userId: string): string {
  return 'tenvra_e2ee_pass_' + userId;
}

/** The row as pushed: the table's sealed fields null, their values in `enc`. */
export async function sealRow<R extends Row>(key: CryptoKey, table: SyncedTable, row: R): Promise<R & { enc: string }> {
  const sealed: Row = {};
  const out: Row = { ...row };
  for (const field of e2eeFields[table]) {
    sealed[field] = row[field] ?? null;
    out[field] = null;
  }
  out.enc = await sealEnvelope(key, sealed);
  return out as R & { enc: string };
}

/** Seals many rows, all started at once. */
export function sealRows<R extends Row>(
  key: CryptoKey,
  table: SyncedTable,
  rows: readonly R[],
): Promise<(R & { enc: string })[]> {
  return Promise.all(rows.map((row) => sealRow(key, table, row)));
}

/**
 * A pulled row with its sealed fields restored from `enc` (a field missing from the envelope
 * becomes null), or null when the envelope does not open under this key. A row without `enc`
 * was pushed in plain text and comes back as it is.
 */
export async function openRow<R extends Row>(key: CryptoKey, table: SyncedTable, row: R): Promise<R | null> {
  const enc = row.enc;
  if (enc === null || enc === undefined || enc === '') return row;
  if (typeof enc !== 'string') return null;
  let opened: unknown;
  try {
    opened = await openEnvelope(key, enc);
  } catch {
    return null;
  }
  if (typeof opened !== 'object' || opened === null || Array.isArray(opened)) return null;
  const values = opened as Row;
  const out: Row = { ...row };
  for (const field of e2eeFields[table]) out[field] = asText(values[field]);
  return out as R;
}

/**
 * Opens many rows, all decryptions started at once: awaiting them one by one is about twenty
 * times slower for a full pull. Each result is the opened row or null, in the input's order.
 */
export function openRows<R extends Row>(key: CryptoKey, table: SyncedTable, rows: readonly R[]): Promise<(R | null)[]> {
  return Promise.all(rows.map((row) => openRow(key, table, row)));
}

/** The account's verifier: the marker sealed with the account key. */
export function makeVerifier(key: CryptoKey): Promise<string> {
  return sealEnvelope(key, e2eeMarker);
}

/** Whether the verifier opens under this key to exactly the marker; never fails. */
export async function verifierMatches(key: CryptoKey, verifier: string | null | undefined): Promise<boolean> {
  if (typeof verifier !== 'string' || verifier === '') return false;
  try {
    return (await openEnvelope(key, verifier)) === e2eeMarker;
  } catch {
    return false;
  }
}

// Sealed fields are texts; a value of another JSON type from some other client keeps its text form
// rather than dropping the whole row.
function asText(value: unknown): string | null {
  if (value === null || value === undefined) return null;
  return typeof value === 'string' ? value : JSON.stringify(value);
}
