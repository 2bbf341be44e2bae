// Direct access to the app's tenvra.db from the test process: reading what the app stored,
// and seeding rows while the app is closed.
import Database from 'better-sqlite3';
import { randomUUID } from 'node:crypto';
import { join } from 'node:path';
import type { AppDriver } from './harness';

/** Opens the app's database read-only. */
export function openAppDb(driver: AppDriver): Database.Database {
  return new Database(join(driver.configDir, 'tenvra.db'), { readonly: true, fileMustExist: true });
}

/** Runs `read` on a read-only connection that is closed again afterwards. */
export function readAppDb<T>(driver: AppDriver, read: (db: Database.Database) => T): T {
  const db = openAppDb(driver);
  try {
    return read(db);
  } finally {
    db.close();
  }
}

export interface SeedContact {
  name: string;
  strength: number;
  company?: string;
  role?: string;
  industry?: string;
  /** Days before now of the last contact; none leaves it unset. */
  lastContactDaysAgo?: number;
  interactionCount?: number;
  /** Name of a category seeded alongside. */
  category?: string;
}

export interface SeedCategory {
  name: string;
  color: string;
}

export function daysAgoIso(days: number): string {
  return new Date(Date.now() - days * 86_400_000).toISOString();
}

/**
 * Inserts categories and then contacts owned by `owner`; only while the app is closed, so it
 * reads them on its next start. Gives the contacts' ids in order.
 */
export function seedContacts(
  driver: AppDriver,
  owner: string,
  contacts: readonly SeedContact[],
  categories: readonly SeedCategory[] = [],
): string[] {
  const db = new Database(join(driver.configDir, 'tenvra.db'), { fileMustExist: true });
  try {
    const now = new Date().toISOString();
    const insertCategory = db.prepare(
      `INSERT INTO rel_categories (id, user_id, name, color, sort, preset_key, created_at, updated_at, synced)
       VALUES (?, ?, ?, ?, ?, '', ?, ?, 0)`,
    );
    const categoryIds = new Map<string, string>();
    categories.forEach((c, i) => {
      const id = randomUUID();
      insertCategory.run(id, owner, c.name, c.color, i + 1, now, now);
      categoryIds.set(c.name, id);
    });
    const insert = db.prepare(
      `INSERT INTO contacts (id, user_id, name, company, role, industry, strength, last_contact_at,
         interaction_count, category_id, created_at, updated_at, synced)
       VALUES (@id, @owner, @name, @company, @role, @industry, @strength, @last, @count, @category, @now, @now, 0)`,
    );
    // One transaction: thousands of rows would otherwise each wait for their own commit.
    return db.transaction(() =>
      contacts.map((c) => {
        const id = randomUUID();
        insert.run({
          id,
          owner,
          name: c.name,
          company: c.company ?? null,
          role: c.role ?? null,
          industry: c.industry ?? null,
          strength: c.strength,
          last: c.lastContactDaysAgo === undefined ? null : daysAgoIso(c.lastContactDaysAgo),
          count: c.interactionCount ?? 0,
          category: c.category === undefined ? null : (categoryIds.get(c.category) ?? null),
          now,
        });
        return id;
      }),
    )();
  } finally {
    db.close();
  }
}
