import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type Database from 'better-sqlite3';
import { createSqliteInvoke, type SqliteInvoke } from '../test/sqliteBridge';
import { createBridge, type InvokeFn } from './bridge';
import { LocalDataSource, localConnection } from './localStore';
import { readLocal } from './localRead';
import { readOnlyMessage } from './readOnlyStore';
import { SyncEngine } from './sync';
import { contactColumns, type ContactPatch } from './records';

const owner = 'user-1';
const other = 'user-2';

let host: SqliteInvoke;
let store: LocalDataSource;
let sql: Database.Database;

async function openStore(invoke: InvokeFn = host.invoke): Promise<LocalDataSource> {
  const s = new LocalDataSource(createBridge(invoke));
  await s.init();
  return s;
}

beforeEach(async () => {
  host = createSqliteInvoke();
  store = await openStore();
  sql = host.raw(localConnection);
});
afterEach(() => host.dispose());

function contactRow(id: string) {
  return sql.prepare('SELECT * FROM contacts WHERE id = ?').get(id) as Record<string, unknown>;
}

function seedContact(id: string, fields: Record<string, string | number | null> = {}) {
  const row = { id, user_id: owner, name: id, strength: 50, updated_at: 'T0', synced: 1, ...fields };
  const cols = Object.keys(row);
  sql
    .prepare(`INSERT INTO contacts (${cols.join(',')}) VALUES (${cols.map(() => '?').join(',')})`)
    .run(...Object.values(row));
}

function seedCategory(id: string, fields: Record<string, string | number | null> = {}) {
  const row = { id, user_id: owner, name: id, color: '#000000', sort: 0, updated_at: 'T0', synced: 1, ...fields };
  const cols = Object.keys(row);
  sql
    .prepare(`INSERT INTO rel_categories (${cols.join(',')}) VALUES (${cols.map(() => '?').join(',')})`)
    .run(...Object.values(row));
}

describe('opening the database', () => {
  it('creates the four tables with their columns, and opening again changes nothing', async () => {
    const tables = () => sql.prepare("SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY name").all();
    expect(tables().map((t) => (t as { name: string }).name)).toEqual([
      'contacts',
      'rel_categories',
      'reminders',
      'sync_meta',
    ]);
    const columns = (table: string) =>
      sql
        .prepare(`PRAGMA table_info(${table})`)
        .all()
        .map((c) => {
          const { name, type, dflt_value } = c as { name: string; type: string; dflt_value: string | null };
          return `${name} ${type}${dflt_value === null ? '' : ` ${dflt_value}`}`;
        });
    expect(columns('rel_categories')).toEqual([
      'id TEXT',
      'user_id TEXT',
      'name TEXT',
      'color TEXT',
      'sort INTEGER 0',
      "preset_key TEXT ''",
      'created_at TEXT',
      'updated_at TEXT',
      'deleted_at TEXT',
      'synced INTEGER 0',
    ]);
    expect(columns('reminders')).toEqual([
      'contact_id TEXT',
      'user_id TEXT',
      'frequency_days INTEGER 30',
      'enabled INTEGER 1',
      'updated_at TEXT',
      'deleted_at TEXT',
      'synced INTEGER 0',
    ]);
    expect(columns('contacts')).toHaveLength(23);
    expect(columns('contacts').slice(14, 19)).toEqual([
      'strength INTEGER 50',
      'last_contact_at TEXT',
      'interaction_count INTEGER 0',
      'category_id TEXT',
      'is_demo INTEGER 0',
    ]);

    seedContact('c1');
    const before = tables();
    await openStore();
    sql = host.raw(localConnection);
    expect(tables()).toEqual(before);
    expect(contactRow('c1')).toMatchObject({ name: 'c1', synced: 1 });
  });

  it("adds the start-up indexes to a file made without them, and the owner's reads use them", async () => {
    const indexes = () =>
      sql
        .prepare("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name")
        .pluck()
        .all();
    for (const name of indexes()) sql.exec(`DROP INDEX ${String(name)}`);
    seedContact('c1');
    await openStore();
    sql = host.raw(localConnection);
    expect(indexes()).toEqual([
      'contacts_owner_live_strength',
      'contacts_owner_pending',
      'rel_categories_owner_live',
      'rel_categories_owner_pending',
      'reminders_owner_live',
      'reminders_owner_pending',
    ]);
    expect(contactRow('c1')).toMatchObject({ name: 'c1' });

    const plan = (query: string) =>
      sql
        .prepare(`EXPLAIN QUERY PLAN ${query}`)
        .all([owner])
        .map((r) => (r as { detail: string }).detail)
        .join('; ');
    const contactsPlan = plan(
      'SELECT id FROM contacts WHERE user_id = ? AND deleted_at IS NULL ORDER BY strength DESC, rowid',
    );
    expect(contactsPlan).toContain('USING INDEX contacts_owner_live_strength');
    // The index already gives the strength order: no separate sort step.
    expect(contactsPlan).not.toContain('TEMP B-TREE');
    expect(plan('SELECT contact_id FROM reminders WHERE user_id = ? AND deleted_at IS NULL AND enabled = 1')).toContain(
      'reminders_owner_live',
    );
    // The pending count reads the small index, not every row.
    for (const table of ['contacts', 'rel_categories', 'reminders'])
      expect(plan(`SELECT COUNT(*) FROM ${table} WHERE user_id = ? AND synced = 0`)).toContain(
        `COVERING INDEX ${table}_owner_pending`,
      );
  });

  it('on a file that has every table and index, opens with reads alone; one missing index is made again', async () => {
    const sent = () => host.calls.filter((c) => c.cmd === 'plugin:sql|execute').length;
    const before = sent();
    await openStore();
    expect(sent()).toBe(before);

    sql = host.raw(localConnection);
    sql.exec('DROP INDEX reminders_owner_pending');
    await openStore();
    sql = host.raw(localConnection);
    expect(sent()).toBeGreaterThan(before);
    expect(sql.prepare("SELECT name FROM sqlite_master WHERE name = 'reminders_owner_pending'").pluck().get()).toBe(
      'reminders_owner_pending',
    );
  });

  it.each([
    ['local', 'local'],
    ['cloud', 'cloud'],
    [null, 'cloud'],
    ['LOCAL', 'cloud'],
  ])('starts with stored sync_mode %s in %s mode', async (stored, mode) => {
    if (stored !== null) sql.prepare("INSERT INTO sync_meta (key, value) VALUES ('sync_mode', ?)").run(stored);
    expect((await openStore()).getSyncMode()).toBe(mode);
  });

  it('stores the chosen mode as text and keeps it across restarts', async () => {
    await store.setSyncMode(owner, 'local');
    // Asking again for the mode in force writes nothing (every signed-out start asks).
    const writesBefore = host.calls.filter((c) => c.cmd === 'plugin:sql|execute').length;
    await store.setSyncMode(owner, 'local');
    expect(host.calls.filter((c) => c.cmd === 'plugin:sql|execute').length).toBe(writesBefore);
    expect(sql.prepare('SELECT key, value FROM sync_meta').all()).toEqual([{ key: 'sync_mode', value: 'local' }]);
    expect((await openStore()).getSyncMode()).toBe('local');
    await store.setSyncMode(owner, 'cloud');
    expect((await openStore()).getSyncMode()).toBe('cloud');
  });

  it('on a database the host could open only for reading, shows the rows and refuses every change before trying it', async () => {
    seedContact('c1');
    // The host sets query_only on such a database; here it is set as soon as it is loaded.
    const readOnlyHost: InvokeFn = async (cmd, args) => {
      const reply = await host.invoke(cmd, args);
      if (cmd === 'plugin:sql|load') host.raw(localConnection).pragma('query_only = 1');
      return reply;
    };
    const reader = await openStore(readOnlyHost);
    expect(reader.isReadOnly()).toBe(true);
    expect(store.isReadOnly()).toBe(false);
    expect((await reader.load(owner)).contacts.map((c) => c.id)).toEqual(['c1']);
    const sentBefore = host.calls.length;
    const writes = [
      reader.createContact(owner, { id: 'n', name: 'N' }),
      reader.updateContact(owner, 'c1', { name: 'B' }),
      reader.bulkAssignCategory(owner, ['c1'], null),
      reader.createCategory(owner, { id: 'k', name: 'K', color: '#000000', sort: 1 }),
      reader.deleteCategory(owner, 'k'),
      reader.setReminder(owner, 'c1', { frequency_days: 30, enabled: 1 }),
      reader.setSyncMode(owner, 'local'),
    ];
    for (const write of writes) await expect(write).rejects.toThrow(readOnlyMessage);
    expect(host.calls.length).toBe(sentBefore);
  });

  it('fails with the bridge text when the database cannot be opened', async () => {
    const refusing: InvokeFn = async () => {
      throw 'unable to open database file';
    };
    await expect(openStore(refusing)).rejects.toThrow('unable to open database file');
  });
});

describe('reading', () => {
  it("returns the owner's live contacts by strength and categories by numeric sort", async () => {
    seedContact('weak', { strength: 20 });
    seedContact('strong', { strength: 80 });
    seedContact('tie-a', { strength: 50 });
    seedContact('tie-b', { strength: 50 });
    seedContact('gone', { strength: 99, deleted_at: 'T1' });
    seedContact('theirs', { strength: 90, user_id: other });
    seedCategory('ten', { sort: 10 });
    seedCategory('one', { sort: 1 });
    seedCategory('two', { sort: 2 });
    seedCategory('deleted', { sort: 0, deleted_at: 'T1' });

    const { contacts, categories } = await store.load(owner);
    expect(contacts.map((c) => c.id)).toEqual(['strong', 'tie-a', 'tie-b', 'weak']);
    // Whole rows, field for field, as stored: edits, the table and sync work on what is read here.
    const stored = sql
      .prepare(`SELECT ${contactColumns.join(', ')} FROM contacts WHERE id = ?`)
      .get('strong') as Record<string, unknown>;
    expect(JSON.stringify(contacts[0])).toBe(JSON.stringify(stored));
    expect(categories.map((c) => c.id)).toEqual(['one', 'two', 'ten']);
    expect(Object.keys(contacts[0])).toEqual([
      'id',
      'user_id',
      'name',
      'role',
      'company',
      'industry',
      'city',
      'phone',
      'email',
      'notes',
      'resource_tags',
      'met_at',
      'birthday',
      'preferences',
      'strength',
      'last_contact_at',
      'interaction_count',
      'category_id',
      'is_demo',
      'created_at',
      'updated_at',
      'deleted_at',
    ]);
    expect(categories[0]).toEqual({
      id: 'one',
      user_id: owner,
      name: 'one',
      color: '#000000',
      sort: 1,
      preset_key: '',
      created_at: null,
      updated_at: 'T0',
      deleted_at: null,
    });
  });

  it('maps only enabled, live reminders of the owner', async () => {
    const add = sql.prepare(
      'INSERT INTO reminders (contact_id, user_id, frequency_days, enabled, deleted_at) VALUES (?, ?, ?, ?, ?)',
    );
    add.run('on', owner, 14, 1, null);
    add.run('off', owner, 60, 0, null);
    add.run('deleted', owner, 7, 1, 'T1');
    add.run('theirs', other, 7, 1, null);
    expect((await store.readLocal(owner)).reminders).toEqual({ on: { frequency_days: 14, enabled: 1 } });
  });

  it('reads with four statements whatever the number of rows, five when the contacts are read in halves', async () => {
    for (let i = 0; i < 20; i++) seedContact(`c${i}`);
    let before = host.calls.length;
    await store.readLocal(owner);
    expect(host.calls.length - before).toBe(4);
    before = host.calls.length;
    await readLocal(createBridge(host.invoke).get(localConnection), owner, 1);
    expect(host.calls.length - before).toBe(5);
  });

  describe('in two halves of the rowid range', () => {
    const liveIds = () =>
      (
        sql
          .prepare(`SELECT id FROM contacts WHERE user_id = ? AND deleted_at IS NULL ORDER BY strength DESC, rowid`)
          .all(owner) as { id: string }[]
      ).map((r) => r.id);

    it('gives the whole rows in the order of one read: ties by age across the halves, NULL last, texts first', async () => {
      // Strengths repeat across the middle of the rowid range, with the odd types a hand-edited file may hold.
      const strengths = [50, 80, 50, null, 80, 'x', 50, 20, null, 80, 50, 7.5, 'a', 50];
      strengths.forEach((strength, i) => seedContact(`c${i}`, { strength, city: `city ${i}` }));
      seedContact('gone', { strength: 99, deleted_at: 'T1' });
      seedContact('theirs', { strength: 99, user_id: other });
      const db = createBridge(host.invoke).get(localConnection);
      const stored = sql
        .prepare(
          `SELECT ${contactColumns.join(', ')} FROM contacts WHERE user_id = ? AND deleted_at IS NULL ORDER BY strength DESC, rowid`,
        )
        .all(owner);
      for (const splitFrom of [1, 8, 1000]) {
        const { contacts } = await readLocal(db, owner, splitFrom);
        expect(JSON.stringify(contacts)).toBe(JSON.stringify(stored));
      }
    });

    it('reads every live contact exactly once when writes land between the halves', async () => {
      for (let i = 0; i < 10; i++) seedContact(`c${i}`, { strength: 10 * i });
      // Before the newer half runs: an old row jumps to the top, a new row arrives, one is deleted.
      const invoke: InvokeFn = (cmd, args) => {
        if (String(args.query).includes('rowid > ?')) {
          sql.prepare('UPDATE contacts SET strength = 100 WHERE id = ?').run('c0');
          seedContact('new', { strength: 55 });
          sql.prepare("UPDATE contacts SET deleted_at = 'T1' WHERE id = ?").run('c9');
        }
        return host.invoke(cmd, args);
      };
      const { contacts } = await readLocal(createBridge(invoke).get(localConnection), owner, 1);
      const ids = contacts.map((c) => c.id);
      expect(new Set(ids).size).toBe(ids.length);
      expect(ids.filter((id) => id !== 'new' && id !== 'c9').sort()).toEqual(
        liveIds()
          .filter((id) => id !== 'new')
          .sort(),
      );
    });
  });
});

describe('writes', () => {
  it('creates a contact with empty texts for company, role and phone and defaults elsewhere', async () => {
    await store.createContact(owner, { id: 'c1', name: '张三' });
    const row = contactRow('c1');
    expect(row).toMatchObject({
      user_id: owner,
      name: '张三',
      company: '',
      role: '',
      phone: '',
      industry: null,
      email: null,
      notes: null,
      birthday: null,
      category_id: null,
      deleted_at: null,
      strength: 50,
      interaction_count: 0,
      is_demo: 0,
      synced: 0,
    });
    expect(row.created_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(row.updated_at).toBe(row.created_at);
    await expect(store.createContact(owner, { id: 'c1', name: 'again' })).rejects.toThrow(
      'error returned from database: UNIQUE constraint failed: contacts.id',
    );
  });

  it("updates exactly the patch fields of the owner's contact and marks it pending", async () => {
    seedContact('c1', { company: 'Acme', interaction_count: 2 });
    seedContact('c2', { user_id: other, company: 'Theirs' });
    await store.updateContact(owner, 'c1', { company: null, last_contact_at: 'T9', interaction_count: 3 });
    expect(contactRow('c1')).toMatchObject({
      company: null,
      last_contact_at: 'T9',
      interaction_count: 3,
      name: 'c1',
      synced: 0,
    });
    expect(contactRow('c1').updated_at).not.toBe('T0');

    await store.updateContact(owner, 'c2', { company: 'Mine' });
    await store.updateContact(owner, 'missing', { company: 'x' });
    expect(contactRow('c2')).toMatchObject({ company: 'Theirs', updated_at: 'T0', synced: 1 });
  });

  it.each([
    ['an unknown field', { nickname: 'x' }],
    ['the owner', { user_id: other }],
    ['the identity', { id: 'c9' }],
    ['text that would change the statement', { 'name = name, user_id': 'x' }],
  ])('refuses a contact patch naming %s and changes nothing', async (_case, patch) => {
    seedContact('c1');
    await expect(store.updateContact(owner, 'c1', patch as ContactPatch)).rejects.toThrow(/has no field/);
    expect(contactRow('c1')).toMatchObject({ user_id: owner, name: 'c1', synced: 1 });
  });

  it('assigns a category to several contacts of the owner only', async () => {
    seedContact('a');
    seedContact('b');
    seedContact('c');
    seedContact('theirs', { user_id: other });
    await store.bulkAssignCategory(owner, ['a', 'c', 'theirs'], 'cat');
    const cats = sql.prepare('SELECT id, category_id, synced FROM contacts ORDER BY id').all();
    expect(cats).toEqual([
      { id: 'a', category_id: 'cat', synced: 0 },
      { id: 'b', category_id: null, synced: 1 },
      { id: 'c', category_id: 'cat', synced: 0 },
      { id: 'theirs', category_id: null, synced: 1 },
    ]);
    await store.bulkAssignCategory(owner, ['a'], null);
    expect(contactRow('a').category_id).toBeNull();
  });

  it("creates, renames and deletes a category; deletion clears it from the owner's contacts", async () => {
    await store.createCategory(owner, { id: 'k', name: '同事', color: '#5856d6', sort: 3 });
    seedContact('a', { category_id: 'k' });
    seedContact('theirs', { user_id: other, category_id: 'k' });
    await store.updateCategory(owner, 'k', { name: '老同事' });
    expect((await store.load(owner)).categories).toMatchObject([{ id: 'k', name: '老同事', sort: 3, preset_key: '' }]);

    await store.deleteCategory(owner, 'k');
    const result = await store.load(owner);
    expect(result.categories).toEqual([]);
    expect(result.contacts.map((c) => c.category_id)).toEqual([null]);
    const deleted = sql.prepare('SELECT deleted_at, updated_at, synced FROM rel_categories').get() as Record<
      string,
      unknown
    >;
    expect(deleted.deleted_at).toBe(deleted.updated_at);
    expect(deleted.synced).toBe(0);
    expect(contactRow('a').updated_at).toBe(deleted.deleted_at);
    expect(contactRow('theirs').category_id).toBe('k');
  });

  it('leaves a category untouched for an empty patch', async () => {
    seedCategory('k');
    await store.updateCategory(owner, 'k', {});
    expect(sql.prepare('SELECT updated_at, synced FROM rel_categories').get()).toEqual({ updated_at: 'T0', synced: 1 });
  });

  it('revives a soft-deleted reminder with the new values, pending, keeping its owner', async () => {
    sql
      .prepare(
        "INSERT INTO reminders (contact_id, user_id, frequency_days, enabled, updated_at, deleted_at, synced) VALUES ('c1', ?, 7, 0, 'T0', 'T1', 1)",
      )
      .run(other);
    await store.setReminder(owner, 'c1', { frequency_days: 60, enabled: 1 });
    await store.setReminder(owner, 'c2', { frequency_days: 14, enabled: 0 });
    const rows = sql
      .prepare(
        'SELECT contact_id, user_id, frequency_days, enabled, deleted_at, synced FROM reminders ORDER BY contact_id',
      )
      .all();
    expect(rows).toEqual([
      { contact_id: 'c1', user_id: other, frequency_days: 60, enabled: 1, deleted_at: null, synced: 0 },
      { contact_id: 'c2', user_id: owner, frequency_days: 14, enabled: 0, deleted_at: null, synced: 0 },
    ]);
  });

  it('fails a write with the bridge text when the database refuses it', async () => {
    sql.exec('DROP TABLE reminders');
    await expect(store.setReminder(owner, 'c1', { frequency_days: 30, enabled: 1 })).rejects.toThrow(
      'error returned from database: no such table: reminders',
    );
  });

  it('binds every value, so quotes in texts are stored as typed', async () => {
    const name = 'O\'Brien"; DROP TABLE contacts; --';
    await store.createContact(owner, { id: 'c1', name });
    await store.updateContact(owner, 'c1', { notes: name });
    expect(contactRow('c1')).toMatchObject({ name, notes: name });
  });
});

describe('accounts and pending rows', () => {
  function seedDeviceRows(device: string) {
    seedContact('a', { user_id: device });
    seedContact('b', { user_id: device, deleted_at: 'T1' });
    seedContact('c', { user_id: device });
    seedCategory('k', { user_id: device });
    const add = sql.prepare("INSERT INTO reminders (contact_id, user_id, updated_at, synced) VALUES (?, ?, 'T0', 1)");
    add.run('a', device);
    add.run('c', device);
  }

  it('moves every row of the device to the account, pending, stamps unchanged', async () => {
    seedDeviceRows('dev-1');
    seedContact('theirs', { user_id: other });
    expect(await store.pendingCount(owner)).toBe(0);

    await store.claimAccount('dev-1', owner);
    expect(await store.pendingCount(owner)).toBe(6);
    expect(await store.pendingCount('dev-1')).toBe(0);
    expect(sql.prepare('SELECT DISTINCT updated_at FROM contacts WHERE user_id = ?').all(owner)).toEqual([
      { updated_at: 'T0' },
    ]);
    expect(contactRow('theirs')).toMatchObject({ user_id: other, synced: 1 });
    expect((await store.load(owner)).contacts.map((c) => c.id)).toEqual(['a', 'c']);
  });

  it('does nothing when both owners are the same', async () => {
    seedDeviceRows(owner);
    await store.claimAccount(owner, owner);
    expect(await store.pendingCount(owner)).toBe(0);
  });

  it('counts each write as pending', async () => {
    await store.createContact(owner, { id: 'a', name: 'A' });
    await store.createCategory(owner, { id: 'k', name: 'K', color: '#000000', sort: 1 });
    await store.setReminder(owner, 'a', { frequency_days: 30, enabled: 1 });
    await store.updateContact(owner, 'a', { city: '上海' });
    expect(await store.pendingCount(owner)).toBe(3);
    expect(await store.pendingCount(other)).toBe(0);
  });

  it('publishes the count of the last write of a burst, counting one at a time', async () => {
    await store.load(owner);
    const counts = () => host.calls.filter((c) => /COUNT\(\*\)/.test(String(c.args.query))).length;
    const before = counts();
    await Promise.all(['a', 'b', 'c', 'd'].map((id) => store.createContact(owner, { id, name: id })));
    await vi.waitFor(() => expect(store.syncStatus().pending).toBe(4));
    // Four writes asked four times; one count ran, then one more for everything asked meanwhile.
    expect(counts() - before).toBeLessThanOrEqual(2 * 3);
  });
});

describe('synchronisation hooks', () => {
  it('loads without an error and has nothing to sync or encrypt yet', async () => {
    await store.createContact(owner, { id: 'a', name: 'A' });
    expect((await store.load(owner)).contacts).toHaveLength(1);
    expect(store.lastSyncError()).toBeNull();
    expect(await store.syncNow(owner)).toBe(false);
    expect(store.getE2EE()).toEqual({ enabled: false, unlocked: false });
    expect(store.supportsLocalSync).toBe(true);
  });

  it('on each 45-second tick synchronises and calls back only when rows arrived, until stopped', async () => {
    vi.useFakeTimers();
    const sync = vi.spyOn(SyncEngine.prototype, 'sync');
    try {
      const onChange = vi.fn();
      const stop = store.subscribe(owner, onChange);
      await vi.advanceTimersByTimeAsync(45_000 * 2);
      expect(sync).toHaveBeenCalledTimes(2);
      expect(onChange).not.toHaveBeenCalled();

      sync.mockRejectedValueOnce(new Error('offline'));
      await vi.advanceTimersByTimeAsync(45_000);
      sync.mockResolvedValueOnce(true);
      await vi.advanceTimersByTimeAsync(45_000);
      expect(onChange).toHaveBeenCalledTimes(1);

      stop();
      await vi.advanceTimersByTimeAsync(45_000 * 3);
      expect(sync).toHaveBeenCalledTimes(4);
    } finally {
      sync.mockRestore();
      vi.useRealTimers();
    }
  });

  it('in local mode reads the rows beside the last sync time, not after it, and never synchronises', async () => {
    seedContact('a');
    await store.setSyncMode(owner, 'local');
    const sync = vi.spyOn(SyncEngine.prototype, 'sync');
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    const sent: string[] = [];
    let opened = false;
    // The sync time's read is held until the rows have been asked for.
    const local = await openStore(async (cmd, args) => {
      const query = String((args as { query?: unknown } | undefined)?.query ?? '');
      if (opened) sent.push(query);
      if (opened && query.includes('FROM sync_meta')) await held;
      return host.invoke(cmd, args);
    });
    opened = true;
    try {
      const loading = local.load(owner);
      await vi.waitFor(() =>
        expect(sent.filter((q) => /FROM (contacts|rel_categories|reminders)/.test(q))).toHaveLength(3),
      );
      release();
      expect((await loading).contacts.map((c) => c.id)).toEqual(['a']);
      expect(sync).not.toHaveBeenCalled();
    } finally {
      release();
      sync.mockRestore();
    }
  });

  it('still loads the local rows when synchronisation fails, and remembers why', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const sync = vi.spyOn(SyncEngine.prototype, 'sync').mockRejectedValue(new Error('push contacts: offline'));
    try {
      seedContact('a');
      expect((await store.load(owner)).contacts).toHaveLength(1);
      expect(store.lastSyncError()).toBe('push contacts: offline');
      expect(warn).toHaveBeenCalledWith('[sync] load 时同步失败(离线可用):', expect.any(Error));

      await store.updateContact(owner, 'a', { city: '杭州' });
      await vi.waitFor(() => expect(warn).toHaveBeenCalledWith('[sync] 后台同步失败:', expect.any(Error)));
      expect(contactRow('a')).toMatchObject({ city: '杭州', synced: 0 });

      sync.mockResolvedValue(false);
      await store.load(owner);
      expect(store.lastSyncError()).toBeNull();
    } finally {
      sync.mockRestore();
      warn.mockRestore();
    }
  });
});
