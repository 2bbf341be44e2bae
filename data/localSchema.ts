// The local database's tables. Existing tables are left exactly as they are: there is
// no migration, so a column change here needs its own upgrade step. The indexes serve the
// start-up reads (an owner's live rows, strongest first); IF NOT EXISTS adds them to files
// made before they existed.
import type { BridgeHandle } from './bridge';

export const localSchema = `
CREATE TABLE IF NOT EXISTS contacts (
  id TEXT PRIMARY KEY,
  user_id TEXT,
  name TEXT,
  role TEXT,
  company TEXT,
  industry TEXT,
  city TEXT,
  phone TEXT,
  email TEXT,
  notes TEXT,
  resource_tags TEXT,
  met_at TEXT,
  birthday TEXT,
  preferences TEXT,
  strength INTEGER DEFAULT 50,
  last_contact_at TEXT,
  interaction_count INTEGER DEFAULT 0,
  category_id TEXT,
  is_demo INTEGER DEFAULT 0,
  created_at TEXT,
  updated_at TEXT,
  deleted_at TEXT,
  synced INTEGER DEFAULT 0
);
CREATE TABLE IF NOT EXISTS rel_categories (
  id TEXT PRIMARY KEY,
  user_id TEXT,
  name TEXT,
  color TEXT,
  sort INTEGER DEFAULT 0,
  preset_key TEXT DEFAULT '',
  created_at TEXT,
  updated_at TEXT,
  deleted_at TEXT,
  synced INTEGER DEFAULT 0
);
CREATE TABLE IF NOT EXISTS reminders (
  contact_id TEXT PRIMARY KEY,
  user_id TEXT,
  frequency_days INTEGER DEFAULT 30,
  enabled INTEGER DEFAULT 1,
  updated_at TEXT,
  deleted_at TEXT,
  synced INTEGER DEFAULT 0
);
CREATE TABLE IF NOT EXISTS sync_meta (
  key TEXT PRIMARY KEY,
  value TEXT
);
CREATE INDEX IF NOT EXISTS contacts_owner_live_strength ON contacts (user_id, deleted_at, strength DESC);
CREATE INDEX IF NOT EXISTS rel_categories_owner_live ON rel_categories (user_id, deleted_at, sort);
CREATE INDEX IF NOT EXISTS reminders_owner_live ON reminders (user_id, deleted_at, enabled);
CREATE INDEX IF NOT EXISTS contacts_owner_pending ON contacts (user_id) WHERE synced = 0;
CREATE INDEX IF NOT EXISTS rel_categories_owner_pending ON rel_categories (user_id) WHERE synced = 0;
CREATE INDEX IF NOT EXISTS reminders_owner_pending ON reminders (user_id) WHERE synced = 0;
`;

const schemaStatements = localSchema
  .split(';')
  .map((s) => s.trim())
  .filter(Boolean);

/** The table or index each statement makes. */
const schemaObjects = schemaStatements.map((s) => /IF NOT EXISTS (\w+)/.exec(s)![1]!);

/**
 * Makes what is missing. A file that has every table and index is left alone after one read;
 * otherwise the statements run one per call: the bridge executes a single statement at a time.
 */
export async function prepareSchema(db: BridgeHandle): Promise<void> {
  const present = await db.select<{ name: string }>(
    `SELECT name FROM sqlite_master WHERE name IN (${schemaObjects.map(() => '?').join(', ')})`,
    schemaObjects,
  );
  if (present.length === schemaObjects.length) return;
  for (const statement of schemaStatements) await db.execute(statement);
}
