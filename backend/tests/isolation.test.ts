// Owner isolation: for every table and operation, one user neither sees nor changes a row of
// another, including through an upsert whose conflict row belongs to the other; and realtime
// delivers a row only to its owner, whatever filter a subscriber asks for.
import type { SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { contactRow, signedUp, type Account } from './accounts';
import { startServer, type TestServer } from './serverHarness';

let server: TestServer;
let alice: Account;
let mallory: Account;
const stamp = '2026-01-01T00:00:00.000Z';

const tables = {
  contacts: {
    key: 'id',
    conflict: 'id',
    row: (owner: string) => contactRow('iso-c', owner),
    patch: { name: 'taken over' },
  },
  rel_categories: {
    key: 'id',
    conflict: 'id',
    row: (owner: string) => ({
      id: 'iso-k',
      user_id: owner,
      name: 'mine',
      color: '#e0504f',
      sort: 9,
      preset_key: '',
      created_at: stamp,
      updated_at: stamp,
    }),
    patch: { name: 'taken over' },
  },
  reminders: {
    key: 'contact_id',
    conflict: 'user_id,contact_id',
    row: (owner: string) => ({
      user_id: owner,
      contact_id: 'iso-c',
      frequency_days: 30,
      enabled: 1,
      updated_at: stamp,
    }),
    patch: { frequency_days: 1 },
  },
  e2ee_config: {
    key: 'user_id',
    conflict: 'user_id',
    row: (owner: string) => ({ user_id: owner, salt: 'salt', verifier: 'verifier', updated_at: stamp }),
    patch: { verifier: 'taken over' },
  },
} as const;

beforeAll(async () => {
  server = await startServer();
  alice = await signedUp(server);
  mallory = await signedUp(server);
  for (const [table, t] of Object.entries(tables)) {
    const { error } = await alice.client.from(table).upsert(t.row(alice.id) as never, { onConflict: t.conflict });
    if (error) throw new Error(`${table}: ${error.message}`);
  }
});
afterAll(async () => {
  await server?.stop();
});

function aliceRow(table: string): string {
  return server.sql(
    `select row_to_json(t)::text from ${table} t where user_id = '${alice.id}' and ${table === 'rel_categories' ? "id = 'iso-k'" : 'true'}`,
  );
}

describe.each(Object.entries(tables))('%s', (table, t) => {
  it('is invisible and unchangeable to another user', async () => {
    const before = aliceRow(table);
    const c: SupabaseClient = mallory.client;
    const attempts = {
      select: await c.from(table).select('*').eq('user_id', alice.id),
      selectAll: await c.from(table).select('*'),
      insertAsOther: await c
        .from(table)
        .insert({ ...t.row(alice.id), ...(t.key === 'user_id' ? {} : { [t.key]: 'iso-new' }) } as never),
      update: await c
        .from(table)
        .update(t.patch as never)
        .eq('user_id', alice.id)
        .select(),
      upsertOverOther: await c
        .from(table)
        .upsert({ ...t.row(mallory.id), user_id: alice.id, ...t.patch } as never, { onConflict: t.conflict }),
      upsertOwnIdOverOther: await c
        .from(table)
        .upsert({ ...t.row(mallory.id), ...t.patch } as never, { onConflict: t.conflict }),
      delete: await c.from(table).delete().eq('user_id', alice.id).select(),
    };
    expect(attempts.select.data).toEqual([]);
    expect((attempts.selectAll.data as { user_id: string }[]).filter((r) => r.user_id === alice.id)).toEqual([]);
    expect(attempts.insertAsOther.error?.code).toBe('42501');
    expect(attempts.update.data).toEqual([]);
    expect(attempts.upsertOverOther.error?.code).toBe('42501');
    expect(attempts.delete.data).toEqual([]);
    // The row is exactly as its owner left it.
    expect(aliceRow(table)).toBe(before);
    // Anonymous callers get nothing at all.
    const anon = await server.client().from(table).select('*');
    expect(anon.data ?? []).toEqual([]);
  });
});

describe('realtime', () => {
  it('delivers a change to its owner only, even to a subscriber asking for the owner id', async () => {
    const received: Record<string, unknown[]> = { alice: [], mallory: [] };
    const subscribe = (who: Account, name: string) =>
      new Promise<() => void>((ready, fail) => {
        const channel = who.client
          .channel(`rt-${alice.id}-${name}`)
          .on(
            'postgres_changes',
            { event: '*', schema: 'public', table: 'contacts', filter: `user_id=eq.${alice.id}` },
            (p) => received[name].push(p),
          )
          .on(
            'postgres_changes',
            { event: '*', schema: 'public', table: 'rel_categories', filter: `user_id=eq.${alice.id}` },
            (p) => received[name].push(p),
          )
          .subscribe((status, err) => {
            if (status === 'SUBSCRIBED') ready(() => void who.client.removeChannel(channel));
            if (status === 'CHANNEL_ERROR') fail(err);
          });
      });
    // The changes below are plain: the server takes them only from an account without encryption.
    await alice.client.from('e2ee_config').delete().eq('user_id', alice.id);
    const leaveAlice = await subscribe(alice, 'alice');
    const leaveMallory = await subscribe(mallory, 'mallory');
    await alice.client.from('contacts').upsert([contactRow('rt-1', alice.id, { strength: 77 })]);
    await alice.client
      .from('reminders')
      .upsert([{ user_id: alice.id, contact_id: 'rt-1', frequency_days: 7, enabled: 1 }], {
        onConflict: 'user_id,contact_id',
      });
    await alice.client.from('rel_categories').update({ name: 'renamed' }).eq('id', 'iso-k');
    await waitFor(() => received.alice.length >= 2);
    await new Promise((r) => setTimeout(r, 500));
    expect(received.mallory).toEqual([]);
    const [first, second] = received.alice as { eventType: string; table: string; new: Record<string, unknown> }[];
    expect(first).toMatchObject({ eventType: 'INSERT', table: 'contacts', new: { id: 'rt-1', strength: 77 } });
    expect(second).toMatchObject({
      eventType: 'UPDATE',
      table: 'rel_categories',
      new: { id: 'iso-k', name: 'renamed' },
    });
    expect(received.alice).toHaveLength(2); // the reminder is not watched
    leaveAlice();
    leaveMallory();
  });
});

async function waitFor(check: () => boolean, ms = 5000): Promise<void> {
  const until = Date.now() + ms;
  while (!check()) {
    if (Date.now() > until) throw new Error('timed out waiting');
    await new Promise((r) => setTimeout(r, 50));
  }
}
