// The store's own key/value state in `sync_meta`. The sync mode belongs to the device; pull
// cursors and the encryption switch and salt belong to the account they were made for, so each
// of those is kept under "{key}@{owner}". Stores made before that kept one unscoped copy: the
// first account that synchronises here takes it over (`meta_owner` says who), and that
// account's values keep being written to the unscoped keys too, so an older store still reads
// them as it always did.
import type { BridgeHandle } from './bridge';

export type MetaKey = 'sync_mode' | OwnerMetaKey;
export type OwnerMetaKey = 'e2ee_on' | 'e2ee_salt' | 'pull_contacts' | 'pull_rel_categories' | 'pull_reminders';
/** Kept per account from the start: these never had an unscoped copy. */
export type AccountOnlyKey = 'last_synced_at';

const legacyOwnerKey = 'meta_owner';

async function read(db: BridgeHandle, key: string): Promise<string | null> {
  const rows = await db.select<{ value: unknown }>('SELECT value FROM sync_meta WHERE key = ?', [key]);
  if (rows.length === 0) return null;
  const value = rows[0].value;
  return value === null || value === undefined ? '' : String(value);
}

async function write(db: BridgeHandle, key: string, value: string): Promise<void> {
  await db.execute(
    'INSERT INTO sync_meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value',
    [key, String(value)],
  );
}

/** The stored text, or empty text when the key is absent, empty or null. */
export async function readMeta(db: BridgeHandle, key: MetaKey): Promise<string> {
  return (await read(db, key)) ?? '';
}

/** Inserts the key or replaces its value; values are always stored as text. */
export async function writeMeta(db: BridgeHandle, key: MetaKey, value: string): Promise<void> {
  await write(db, key, value);
}

/** Whether the unscoped keys are this owner's; the first owner to ask takes them over. */
async function ownsLegacy(db: BridgeHandle, owner: string): Promise<boolean> {
  const holder = await read(db, legacyOwnerKey);
  if (holder) return holder === owner;
  await write(db, legacyOwnerKey, owner);
  return true;
}

/** One owner's value of a key: its own copy, else the unscoped one when that is its own. */
export async function ownerMeta(db: BridgeHandle, owner: string, key: OwnerMetaKey): Promise<string> {
  const own = await read(db, `${key}@${owner}`);
  if (own !== null) return own;
  return (await ownsLegacy(db, owner)) ? ((await read(db, key)) ?? '') : '';
}

export async function setOwnerMeta(db: BridgeHandle, owner: string, key: OwnerMetaKey, value: string): Promise<void> {
  await write(db, `${key}@${owner}`, value);
  if (await ownsLegacy(db, owner)) await write(db, key, value);
}

export async function accountOnlyMeta(db: BridgeHandle, owner: string, key: AccountOnlyKey): Promise<string> {
  return (await read(db, `${key}@${owner}`)) ?? '';
}

export async function setAccountOnlyMeta(
  db: BridgeHandle,
  owner: string,
  key: AccountOnlyKey,
  value: string,
): Promise<void> {
  await write(db, `${key}@${owner}`, value);
}
