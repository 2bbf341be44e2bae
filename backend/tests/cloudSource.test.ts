// The interface's own backend client and cloud data source, unchanged, against tenvra-server.
import WebSocket from 'ws';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import type { BackendClient } from '../../data/backend';
import { CloudDataSource } from '../../data/cloudSource';
import { emptyBatch } from '../../data/recordBatch';
import { blankContact } from '../../data/records';
import { createSessionStorage } from '../../data/sessionStorage';
import { createSupabaseBackend } from '../../data/supabaseBackend';
import { goodPassword, newEmail, startServer, type TestServer } from './serverHarness';

let server: TestServer;
beforeAll(async () => {
  server = await startServer();
});
afterAll(async () => {
  await server?.stop();
});

/** A stand-in for the host's credential commands, answering JSON text as the bridge does. */
function credentialStore(options: { failing?: boolean } = {}) {
  const entries = new Map<string, string>();
  const invoke = vi.fn(async (cmd: string, args: Record<string, unknown>) => {
    if (options.failing) throw new Error('credential store unavailable: no secret service');
    const key = String(args.key);
    if (cmd === 'plugin:credentials|get') return JSON.stringify(entries.get(key) ?? null);
    if (cmd === 'plugin:credentials|set') entries.set(key, String(args.value));
    if (cmd === 'plugin:credentials|delete') entries.delete(key);
    return 'null';
  });
  return { entries, invoke };
}

function backend(store = credentialStore()): BackendClient {
  return createSupabaseBackend(
    { url: server.url, key: server.anonKey },
    {
      storage: createSessionStorage(store.invoke),
      realtime: { transport: WebSocket },
    },
  );
}

async function signedIn(client: BackendClient, email = newEmail()): Promise<string> {
  const { error, session } = await client.signUp(email, goodPassword);
  if (error || !session) throw new Error(`sign-up failed: ${error?.message}`);
  return session.user.id;
}

describe('session storage', () => {
  it('keeps the session in the credential store only, and restores it in the next run', async () => {
    const store = credentialStore();
    const first = backend(store);
    const email = newEmail();
    const id = await signedIn(first, email);
    // Keyed by the server: another server never receives this one's tokens.
    const key = `tenvra-auth@${new URL(server.url).origin}`;
    expect([...store.entries.keys()]).toEqual([key]);
    expect(store.entries.get(key)).toContain('refresh_token');
    const elsewhere = createSupabaseBackend(
      { url: 'http://127.0.0.1:9', key: server.anonKey },
      { storage: createSessionStorage(store.invoke), realtime: { transport: WebSocket } },
    );
    expect(await elsewhere.getSession()).toBeNull();

    // A session kept before keys named the server moves over to the server that issued it only.
    const unkeyed = credentialStore();
    unkeyed.entries.set('tenvra-auth', store.entries.get(key)!);
    const other = createSupabaseBackend(
      { url: 'http://127.0.0.1:9', key: server.anonKey },
      { storage: createSessionStorage(unkeyed.invoke), realtime: { transport: WebSocket } },
    );
    expect(await other.getSession()).toBeNull();
    expect([...unkeyed.entries.keys()]).toEqual(['tenvra-auth']);
    expect((await backend(unkeyed).getSession())?.user.id).toBe(id);
    expect([...unkeyed.entries.keys()]).toEqual([key]);

    const restarted = backend(store);
    expect((await restarted.getSession())?.user).toEqual({ id, email });
    await restarted.signOut();
    expect(store.entries.size).toBe(0);
  });

  it('signs out on this device even when the server cannot be reached', async () => {
    const store = credentialStore();
    let offline = false;
    const client = createSupabaseBackend(
      { url: server.url, key: server.anonKey },
      {
        storage: createSessionStorage(store.invoke),
        realtime: { transport: WebSocket },
        fetch: (input, init) => (offline ? Promise.reject(new TypeError('fetch failed')) : fetch(input, init)),
      },
    );
    await signedIn(client);
    offline = true;
    await client.signOut();
    expect(await client.getSession()).toBeNull();
    expect(store.entries.size).toBe(0);
  });

  it('works from memory for the run when the credential store fails', async () => {
    const client = backend(credentialStore({ failing: true }));
    const id = await signedIn(client);
    expect((await client.getSession())?.user.id).toBe(id);
  });
});

describe('CloudDataSource', () => {
  it('writes each record kind and reads them back, ordered, with numbers as numbers', async () => {
    const client = backend();
    const owner = await signedIn(client);
    const source = new CloudDataSource(client.supabase!);
    await source.createContact(owner, { id: 'cc-1', name: '王五' });
    await source.createContact(owner, { id: 'cc-2', name: '赵六', company: '星辰', role: '总监', phone: '123' });
    await source.updateContact(owner, 'cc-2', {
      strength: 90,
      notes: '喜欢茶',
      last_contact_at: '2026-12-01T00:00:00.000Z',
      interaction_count: 1,
    });
    await source.createCategory(owner, { id: 'cat-1', name: '同学', color: '#5856d6', sort: 6 });
    await source.bulkAssignCategory(owner, ['cc-1', 'cc-2'], 'cat-1');
    await source.updateCategory(owner, 'cat-1', { color: '#ff9500' });
    await source.setReminder(owner, 'cc-1', { frequency_days: 14, enabled: 1 });
    await source.setReminder(owner, 'cc-2', { frequency_days: 60, enabled: 0 });

    const result = await source.load(owner);
    expect(result.contacts.map((c) => [c.id, c.strength, c.category_id])).toEqual([
      ['cc-2', 90, 'cat-1'],
      ['cc-1', 50, 'cat-1'],
    ]);
    expect(result.contacts[1]).toMatchObject({
      company: '',
      role: '',
      phone: '',
      interaction_count: 0,
      is_demo: 0,
      industry: null,
    });
    expect(result.contacts[0]).toMatchObject({ notes: '喜欢茶', interaction_count: 1 });
    expect(result.categories.map((c) => c.preset_key || c.name)).toEqual([
      'core',
      'strong',
      'medium',
      'weak',
      'normal',
      '同学',
    ]);
    expect(result.categories.at(-1)?.color).toBe('#ff9500');
    expect(result.reminders).toEqual({
      'cc-1': { frequency_days: 14, enabled: 1, updated_at: expect.any(String) },
      'cc-2': { frequency_days: 60, enabled: 0, updated_at: expect.any(String) },
    });

    await source.deleteCategory(owner, 'cat-1');
    const after = await source.load(owner);
    expect(after.categories.some((c) => c.id === 'cat-1')).toBe(false);
    expect(after.contacts.every((c) => c.category_id === null)).toBe(true);
  });

  it('fails a write with the backend message, and shows a table it cannot read as empty', async () => {
    const client = backend();
    const owner = await signedIn(client);
    const source = new CloudDataSource(client.supabase!);
    await source.createContact(owner, { id: 'cc-dup', name: 'a' });
    await expect(source.createContact(owner, { id: 'cc-dup', name: 'b' })).rejects.toThrow(/duplicate key/);

    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    server.sql('revoke select on rel_categories from authenticated');
    try {
      const result = await source.load(owner);
      expect(result.categories).toEqual([]);
      expect(result.contacts.map((c) => c.id)).toEqual(['cc-dup']);
      expect(warn).toHaveBeenCalledWith('fetchCategories (可能未同步)', expect.any(String));
    } finally {
      server.sql('grant select on rel_categories to authenticated');
      warn.mockRestore();
    }
  });

  it('writes an import batch, and takes back what it created when a later request fails', async () => {
    const client = backend();
    const owner = await signedIn(client);
    const source = new CloudDataSource(client.supabase!);
    await source.createContact(owner, { id: 'old-1', name: '张三' });
    await source.createContact(owner, { id: 'old-2', name: '张三 ' });

    const batch = emptyBatch();
    batch.categories.push({ id: 'imp-cat', name: '导入', color: '#5856d6', sort: 6 });
    batch.contacts.push({ ...blankContact('imp-1', owner), name: '李四', phone: '138', category_id: 'imp-cat' });
    batch.updates.push({ id: 'old-1', patch: { interaction_count: 3, notes: '合并' } });
    batch.deletions.push('old-2');
    batch.reminders.push({ contact_id: 'imp-1', frequency_days: 30, enabled: 1 });
    await source.writeBatch(owner, batch);

    const result = await source.load(owner);
    expect(result.contacts.map((c) => [c.id, c.category_id, c.interaction_count]).sort()).toEqual([
      ['imp-1', 'imp-cat', 0],
      ['old-1', null, 3],
    ]);
    expect(result.categories.some((c) => c.id === 'imp-cat' && c.name === '导入')).toBe(true);
    expect(result.reminders['imp-1']).toEqual({ frequency_days: 30, enabled: 1, updated_at: expect.any(String) });

    // The second contact clashes with one already there: the new category and the first contact go back.
    const failing = emptyBatch();
    failing.categories.push({ id: 'imp-cat-2', name: '再导入', color: '#ff9500', sort: 7 });
    failing.contacts.push({ ...blankContact('imp-2', owner), name: '王五' });
    failing.contacts.push({ ...blankContact('imp-1', owner), name: '重复' });
    await expect(source.writeBatch(owner, failing)).rejects.toThrow(/duplicate key/);
    const after = await source.load(owner);
    expect(after.contacts.map((c) => c.id).sort()).toEqual(['imp-1', 'old-1']);
    expect(after.categories.some((c) => c.id === 'imp-cat-2')).toBe(false);
  });

  it('calls back for a change made by a second client, and not for a reminder', async () => {
    const email = newEmail();
    const watcher = backend();
    const owner = await signedIn(watcher, email);
    const other = backend();
    expect((await other.signInWithPassword(email, goodPassword)).error).toBeNull();
    const watching = new CloudDataSource(watcher.supabase!);
    const writing = new CloudDataSource(other.supabase!);

    const changes = vi.fn();
    const stop = watching.subscribe(owner, changes);
    await new Promise((r) => setTimeout(r, 800)); // let the channel join
    await writing.setReminder(owner, 'x', { frequency_days: 7, enabled: 1 });
    await writing.createContact(owner, { id: 'rt-c', name: '远方' });
    await vi.waitFor(() => expect(changes).toHaveBeenCalledTimes(1), { timeout: 5000 });
    await new Promise((r) => setTimeout(r, 400));
    expect(changes).toHaveBeenCalledTimes(1);
    stop();
  });
});
