// Imports, merges and the round trip through the real local store and a real SQLite file.
import type Database from 'better-sqlite3';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createBridge } from '../../data/bridge';
import { LocalDataSource, localConnection } from '../../data/localStore';
import { newId, type Contact, type LoadResult } from '../../data/records';
import { createSqliteInvoke, type SqliteInvoke } from '../../test/sqliteBridge';
import { csvToDrafts } from './csvImport';
import { parseCsv } from './csv';
import { detectLayout } from './csvLayouts';
import { decodeText } from './decodeText';
import type { ParseResult } from './draft';
import { exportCsv } from './exportCsv';
import { exportVcards } from './exportVcard';
import { buildImport, previewImport } from './importPlan';
import { mergePair } from './merge';
import { parseVcards } from './vcard';

const owner = 'dev-1';
let host: SqliteInvoke;
let store: LocalDataSource;
let sql: Database.Database;

beforeEach(async () => {
  host = createSqliteInvoke();
  store = new LocalDataSource(createBridge(host.invoke));
  await store.init();
  await store.setSyncMode(owner, 'local');
  sql = host.raw(localConnection);
});
afterEach(() => host.dispose());

async function importParsed(into: LocalDataSource, parsed: ParseResult, current: LoadResult) {
  const preview = previewImport(parsed, current.contacts, current.categories);
  const out = buildImport(preview, 'skip', {
    owner,
    categories: current.categories,
    reminders: current.reminders,
    newId,
    stamp: 'T',
  });
  await into.writeBatch(owner, out.batch);
  return out;
}

const sample = [
  {
    name: '王小明',
    role: '产品经理',
    company: '星河科技',
    industry: '互联网',
    city: '北京',
    phone: '138 0013 8000',
    email: 'ming@example.com',
    notes: '第一行\n第二行, 带逗号; 和分号',
    birthday: '1985-05-03',
    resource_tags: '投资、AI',
    preferences: '喜欢茶',
    met_at: '2019 年会',
    categories: ['客户'],
    reminderDays: 14,
    interactionCount: 7,
    lastContactAt: '2026-11-01T08:00:00.000Z',
    strength: 80,
  },
  {
    name: 'Anna "A" Berg',
    role: '',
    company: 'Nordic AB',
    industry: '',
    city: '',
    phone: '',
    email: 'anna@nordic.se',
    notes: '',
    birthday: '5月3日',
    resource_tags: '',
    preferences: '',
    met_at: '',
    categories: [],
    reminderDays: null,
    interactionCount: 0,
    lastContactAt: null,
    strength: 50,
  },
];

function seedParsed(): ParseResult {
  return { contacts: sample.map((s, i) => ({ ...s, where: `第 ${i + 1} 张名片` })), skipped: [] };
}

const comparable = (r: LoadResult) =>
  r.contacts
    .map((c: Contact) => ({
      name: c.name,
      role: c.role,
      company: c.company,
      industry: c.industry,
      city: c.city,
      phone: c.phone,
      email: c.email,
      notes: c.notes,
      birthday: c.birthday,
      resource_tags: c.resource_tags,
      preferences: c.preferences,
      met_at: c.met_at,
      interaction_count: c.interaction_count,
      last_contact_at: c.last_contact_at,
      strength: c.strength,
      category: r.categories.find((k) => k.id === c.category_id)?.name ?? null,
      reminder: r.reminders[c.id]?.frequency_days ?? null,
    }))
    .sort((a, b) => a.name.localeCompare(b.name));

describe('an import through the local store', () => {
  it('writes contacts, new categories and reminders as the owner’s pending rows', async () => {
    await importParsed(store, seedParsed(), await store.readLocal(owner));
    const rows = sql.prepare('SELECT user_id, synced, deleted_at FROM contacts').all();
    expect(rows).toEqual([
      { user_id: owner, synced: 0, deleted_at: null },
      { user_id: owner, synced: 0, deleted_at: null },
    ]);
    expect(sql.prepare('SELECT name, user_id, synced FROM rel_categories').all()).toEqual([
      { name: '客户', user_id: owner, synced: 0 },
    ]);
    expect(sql.prepare('SELECT frequency_days, enabled, synced FROM reminders').all()).toEqual([
      { frequency_days: 14, enabled: 1, synced: 0 },
    ]);
    expect(await store.pendingCount(owner)).toBe(4);
  });

  it('writes nothing at all when one row is refused, and says which statement failed', async () => {
    const out = buildImport(previewImport(seedParsed(), [], []), 'skip', {
      owner,
      categories: [],
      reminders: {},
      newId,
      stamp: 'T',
    });
    // A contact id already taken makes the second statement fail after the categories went in.
    sql.prepare("INSERT INTO contacts (id, user_id, name) VALUES (?, 'someone', 'x')").run(out.added[1].id);
    await expect(store.writeBatch(owner, out.batch)).rejects.toThrow(
      /^statement 2: .*UNIQUE constraint failed: contacts\.id/u,
    );
    expect(sql.prepare('SELECT count(*) AS n FROM rel_categories').get()).toEqual({ n: 0 });
    expect(sql.prepare('SELECT count(*) AS n FROM contacts').get()).toEqual({ n: 1 });
    expect(sql.prepare('SELECT count(*) AS n FROM reminders').get()).toEqual({ n: 0 });
  });
});

describe('round trip', () => {
  it.each([
    ['vCard', (r: LoadResult) => parseVcards(exportVcards(r.contacts, r.categories, r.reminders))],
    [
      'CSV',
      (r: LoadResult) => {
        const bytes = new TextEncoder().encode(exportCsv(r.contacts, r.categories, r.reminders));
        const records = parseCsv(decodeText(bytes).text);
        const { layout, map } = detectLayout(records[0].cells);
        expect(layout).toBe('tenvra');
        return csvToDrafts(records, map);
      },
    ],
  ])('importing a %s export into an empty database gives back the same contacts', async (_f, roundTrip) => {
    await importParsed(store, seedParsed(), await store.readLocal(owner));
    const before = await store.readLocal(owner);

    const other = createSqliteInvoke();
    try {
      const fresh = new LocalDataSource(createBridge(other.invoke));
      await fresh.init();
      await fresh.setSyncMode(owner, 'local');
      const parsed = roundTrip(before);
      expect(parsed.skipped).toEqual([]);
      await importParsed(fresh, parsed, await fresh.readLocal(owner));
      expect(comparable(await fresh.readLocal(owner))).toEqual(comparable(before));
      // Importing the same file again finds every contact already present.
      const again = previewImport(parsed, (await fresh.readLocal(owner)).contacts, []);
      expect([again.fresh.length, again.duplicates.length]).toEqual([0, 2]);
    } finally {
      other.dispose();
    }
  });
});

describe('merging two contacts', () => {
  it('keeps the picked fields, sums counts, keeps the later contact and both notes, and soft-deletes the other', async () => {
    const row = (id: string, f: Record<string, string | number | null>) => {
      const r = { id, user_id: owner, strength: 50, interaction_count: 0, synced: 1, ...f };
      sql
        .prepare(
          `INSERT INTO contacts (${Object.keys(r).join(',')}) VALUES (${Object.keys(r)
            .map(() => '?')
            .join(',')})`,
        )
        .run(...Object.values(r));
    };
    row('a', {
      name: '王小明',
      phone: '13800138000',
      company: '星河',
      notes: '甲的备注',
      interaction_count: 3,
      last_contact_at: '2026-01-01T00:00:00.000Z',
      category_id: 'c1',
    });
    row('b', {
      name: '王 小明',
      phone: '+86 13800138000',
      company: '星河科技',
      city: '上海',
      notes: '乙的备注',
      interaction_count: 4,
      last_contact_at: '2026-06-01T00:00:00.000Z',
      category_id: 'c2',
    });
    await store.setReminder(owner, 'a', { frequency_days: 30, enabled: 1 });
    await store.setReminder(owner, 'b', { frequency_days: 7, enabled: 1 });
    sql.prepare('UPDATE contacts SET synced = 1').run();

    const { contacts, reminders } = await store.readLocal(owner);
    const [a, b] = ['a', 'b'].map((id) => contacts.find((c) => c.id === id)!);
    const result = mergePair(a, b, { fields: { company: 'b' }, category: 'b', reminder: 'b' }, reminders);
    await store.writeBatch(owner, result.batch);

    const kept = sql.prepare('SELECT * FROM contacts WHERE id = ?').get('a') as Contact & { synced: number };
    expect(kept).toMatchObject({
      name: '王小明',
      company: '星河科技',
      city: '上海',
      phone: '13800138000',
      notes: '甲的备注\n\n乙的备注',
      interaction_count: 7,
      last_contact_at: '2026-06-01T00:00:00.000Z',
      category_id: 'c2',
      deleted_at: null,
      synced: 0,
    });
    const dropped = sql.prepare('SELECT deleted_at, synced FROM contacts WHERE id = ?').get('b') as {
      deleted_at: string;
      synced: number;
    };
    expect(dropped.deleted_at).not.toBeNull();
    expect(dropped.synced).toBe(0);
    const after = await store.readLocal(owner);
    expect(after.contacts.map((c) => c.id)).toEqual(['a']);
    expect(after.reminders).toEqual({ a: { frequency_days: 7, enabled: 1, updated_at: expect.any(String) } });
  });
});
