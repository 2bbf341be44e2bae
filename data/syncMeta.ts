// The store's own key/value state in `sync_meta`, shared by every account on this database.
import type { BridgeHandle } from './bridge';

export type MetaKey =
  'sync_mode' | 'e2ee_on' | 'e2ee_salt' | 'pull_contacts' | 'pull_rel_categories' | 'pull_reminders';

/** The stored text, or empty text when the key is absent, empty or null. */
export async function cursor(db: BridgeHandle, key: MetaKey): Promise<string> {
  const rows = await db.select<{ value: unknown }>('SELECT value FROM sync_meta WHERE key = ?', [key]);
  const value = rows[0]?.value;
  return value === null || value === undefined ? '' : String(value);
}

/** Inserts the key or replaces its value; values are always stored as text. */
export async function setCursor(db: BridgeHandle, key: MetaKey, value: string): Promise<void> {
  await db.execute(
    'INSERT INTO sync_meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value',
    [key, String(value)],
  );
}
