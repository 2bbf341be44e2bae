// The table operations the sync engine, the encryption layer and the cloud data source use,
// through supabase-js against tenvra-server.
import { execSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { e2eeFields } from '../../data/e2ee';
import { contactRow, signedUp, type Account } from './accounts';
import { startServer, type TestServer } from './serverHarness';

let server: TestServer;
let me: Account;
beforeAll(async () => {
  server = await startServer();
  me = await signedUp(server);
});
afterAll(async () => {
  await server?.stop();
});

describe('table API', () => {
  it('upserts a list on id, returns numbers as numbers, and replaces on a second push', async () => {
    const rows = [
      contactRow('c1', me.id, { strength: 80 }),
      contactRow('c2', me.id, { name: '张三', notes: '多行\n备注' }),
    ];
    expect((await me.client.from('contacts').upsert(rows, { onConflict: 'id' })).error).toBeNull();
    const again = await me.client
      .from('contacts')
      .upsert([{ ...rows[0], strength: 81 }], { onConflict: 'id' })
      .select();
    expect(again.error).toBeNull();
    expect(again.data?.[0]).toMatchObject({ id: 'c1', strength: 81, interaction_count: 0, is_demo: 0 });
    const { data } = await me.client
      .from('contacts')
      .select('id, name, notes, strength')
      .in('id', ['c1', 'c2'])
      .order('id');
    expect(data).toEqual([
      { id: 'c1', name: 'n-c1', notes: null, strength: 81 },
      { id: 'c2', name: '张三', notes: '多行\n备注', strength: 50 },
    ]);
  });

  it('filters with eq, gt, is null and in, orders, limits; maybeSingle and single', async () => {
    await me.client
      .from('contacts')
      .upsert(
        [
          contactRow('f1', me.id, { strength: 10, deleted_at: '2026-02-01T00:00:00.000Z' }),
          contactRow('f2', me.id, { strength: 90 }),
          contactRow('f3', me.id, { strength: 70, name: 'a,b (c) "d"' }),
        ],
        { onConflict: 'id' },
      );
    const live = await me.client
      .from('contacts')
      .select('id')
      .eq('user_id', me.id)
      .is('deleted_at', null)
      .in('id', ['f1', 'f2', 'f3'])
      .order('strength', { ascending: false })
      .limit(2);
    expect(live.data).toEqual([{ id: 'f2' }, { id: 'f3' }]);
    expect(
      (await me.client.from('contacts').select('id').gt('strength', 85).in('id', ['f1', 'f2', 'f3'])).data,
    ).toEqual([{ id: 'f2' }]);
    expect((await me.client.from('contacts').select('id').eq('name', 'a,b (c) "d"')).data).toEqual([{ id: 'f3' }]);

    expect(
      await me.client.from('e2ee_config').select('salt, verifier').eq('user_id', me.id).maybeSingle(),
    ).toMatchObject({ data: null, error: null });
    const none = await me.client.from('contacts').select('id').eq('id', 'nope').single();
    expect(none.error?.code).toBe('PGRST116');
    expect(none.status).toBe(406);
    expect((await me.client.from('contacts').select('id').eq('id', 'f2').single()).data).toEqual({ id: 'f2' });
  });

  it('inserts, updates and deletes by filters, and upserts on the two-column key of reminders', async () => {
    const stamp = '2026-03-01T00:00:00.000Z';
    expect(
      (
        await me.client.from('rel_categories').insert({
          id: 'k1',
          user_id: me.id,
          name: '同事',
          color: '#5856d6',
          sort: 6,
          preset_key: '',
          created_at: stamp,
          updated_at: stamp,
        })
      ).error,
    ).toBeNull();
    expect(
      (
        await me.client
          .from('rel_categories')
          .update({ name: '老同事', updated_at: stamp })
          .eq('id', 'k1')
          .eq('user_id', me.id)
      ).error,
    ).toBeNull();
    expect((await me.client.from('rel_categories').select('name').eq('id', 'k1')).data).toEqual([{ name: '老同事' }]);

    const reminder = {
      user_id: me.id,
      contact_id: 'c1',
      frequency_days: 30,
      enabled: 1,
      updated_at: stamp,
      deleted_at: null,
    };
    expect(
      (await me.client.from('reminders').upsert([reminder], { onConflict: 'user_id,contact_id' })).error,
    ).toBeNull();
    expect(
      (
        await me.client
          .from('reminders')
          .upsert([{ ...reminder, frequency_days: 7, enabled: 0 }], { onConflict: 'user_id,contact_id' })
      ).error,
    ).toBeNull();
    expect(
      (await me.client.from('reminders').select('contact_id, frequency_days, enabled').eq('user_id', me.id)).data,
    ).toEqual([{ contact_id: 'c1', frequency_days: 7, enabled: 0 }]);

    expect(
      (
        await me.client
          .from('e2ee_config')
          .upsert({ user_id: me.id, salt: 's', verifier: 'v', updated_at: stamp }, { onConflict: 'user_id' })
      ).error,
    ).toBeNull();
    expect((await me.client.from('e2ee_config').delete().eq('user_id', me.id)).error).toBeNull();
    expect(server.sql(`select count(*) from e2ee_config where user_id = '${me.id}'`)).toBe('0');
  });

  it('reports errors with a message and no exception: duplicate key, unknown column, unknown table, bad number', async () => {
    const dup = await me.client
      .from('rel_categories')
      .insert({ id: 'k1', user_id: me.id, name: 'x', color: '#000000', sort: 1 });
    expect(dup).toMatchObject({ status: 409, error: { code: '23505' } });
    const unknownColumn = await me.client.from('contacts').select('id, nickname');
    expect(unknownColumn.status).toBe(400);
    expect(unknownColumn.error?.message).toContain("'nickname'");
    const unknownTable = await me.client.from('secrets').select();
    expect(unknownTable).toMatchObject({ status: 404, error: { code: 'PGRST205' } });
    const badNumber = await me.client.from('contacts').upsert([contactRow('b1', me.id, { strength: 'strong' })]);
    expect(badNumber.status).toBe(400);
    expect(badNumber.error?.message).toBeTruthy();
  });

  it('stamps every write with the server clock, in commit order, whatever updated_at the client sends', async () => {
    // One device writes with a clock a day behind, after another device already pulled.
    await me.client.from('contacts').upsert([contactRow('s1', me.id, { updated_at: '2026-06-02T00:00:00.000Z' })]);
    const cursor = (await me.client.from('contacts').select('changed_at').eq('id', 's1').single()).data!
      .changed_at as string;
    await me.client.from('contacts').upsert([contactRow('s2', me.id, { updated_at: '2026-06-01T00:00:00.000Z' })]);
    const byClientClock = await me.client
      .from('contacts')
      .select('id')
      .eq('user_id', me.id)
      .gt('updated_at', '2026-06-02T00:00:00.000Z');
    expect(byClientClock.data).toEqual([]);
    const byServerStamp = await me.client
      .from('contacts')
      .select('id')
      .eq('user_id', me.id)
      .gt('changed_at', cursor)
      .order('changed_at');
    expect(byServerStamp.data).toEqual([{ id: 's2' }]);
  });

  it('never lets a cursor pass a row whose transaction commits later', () => {
    // Writer A stamps a row and commits 1.5 s later; writer B of the same owner writes at 0.5 s;
    // a puller reads at 1 s and keeps the greatest stamp it saw as its cursor. Every row it did
    // not see must still come after that cursor.
    const socket = `${server.dataDir}/pg-socket`;
    const asOwner = `set local role authenticated; select set_config('request.jwt.claims', '{"sub":"${me.id}","role":"authenticated"}', true);`;
    const psql = (sql: string, out = '/dev/null') =>
      `psql -h ${socket} -U postgres -d tenvra -qtAX -c "${sql.replace(/"/g, '\\"')}" > ${out}`;
    const writerA = psql(
      `begin; ${asOwner} insert into contacts (id, user_id, name) values ('o1', '${me.id}', 'a'); select pg_sleep(1.5); commit;`,
    );
    const writerB = `sleep 0.5; ${psql(`begin; ${asOwner} insert into contacts (id, user_id, name) values ('o2', '${me.id}', 'b'); commit;`)}`;
    const seenFile = `${server.dataDir}/seen.txt`;
    const reader = `sleep 1; ${psql(`select id || '|' || changed_at from contacts where id in ('o1', 'o2')`, seenFile)}`;
    execSync(`(${writerA}) & (${writerB}) & (${reader}) & wait`, { shell: '/bin/bash' });
    const seen = readFileSync(seenFile, 'utf8')
      .split('\n')
      .filter(Boolean)
      .map((line) => line.split('|'));
    const cursor = seen.length
      ? seen
          .map(([, stamp]) => stamp)
          .sort()
          .at(-1)!
      : '-infinity';
    const after = server.sql(
      `select string_agg(id, ',' order by id) from contacts where id in ('o1', 'o2') and changed_at > '${cursor}'`,
    );
    const unseen = ['o1', 'o2'].filter((id) => !seen.some(([s]) => s === id));
    expect(after.split(',').filter(Boolean)).toEqual(unseen);
  });
});

describe('the form of personal fields follows the account', () => {
  it('refuses a personal field in the clear while the account is encrypted, and an envelope while it is not', async () => {
    const owner = await signedUp(server);
    const sealed = (id: string) =>
      contactRow(id, owner.id, { name: null, role: null, company: null, phone: null, enc: 'env' });
    const push = async (table: 'contacts' | 'rel_categories', row: Record<string, unknown>) =>
      (await owner.client.from(table).upsert([row], { onConflict: 'id' })).error?.message ?? null;
    const category = (id: string, extra: Record<string, unknown>) => ({
      id,
      user_id: owner.id,
      name: null,
      color: '#5856d6',
      sort: 1,
      enc: 'env',
      ...extra,
    });

    // No configuration yet: plain rows go, a new envelope does not.
    expect(await push('contacts', contactRow('form-plain', owner.id))).toBeNull();
    expect(await push('contacts', sealed('form-early'))).toMatch(/no end-to-end encryption/);
    expect(await push('rel_categories', category('form-cat-early', {}))).toMatch(/no end-to-end encryption/);

    await owner.client.from('e2ee_config').insert({ user_id: owner.id, salt: 's', verifier: 'v' });
    expect(await push('contacts', sealed('form-sealed'))).toBeNull();
    // An envelope that names the configuration it was sealed under must name the account's own.
    expect(await push('contacts', { ...sealed('form-sealed'), sealed_with: 's' })).toBeNull();
    expect(await push('contacts', { ...sealed('form-sealed'), sealed_with: 'old' })).toMatch(/no longer uses/);
    expect(await push('contacts', { ...sealed('form-old'), sealed_with: 'old' })).toMatch(/no longer uses/);
    expect(await push('rel_categories', category('form-cat', {}))).toBeNull();
    // Every sealed field on its own, new row or update of a sealed one: nothing lands in the clear.
    for (const field of e2eeFields.contacts) {
      expect(await push('contacts', { ...sealed(`form-${field}`), [field]: '明文' }), field).toMatch(/must be sealed/);
      expect(await push('contacts', { ...sealed('form-sealed'), [field]: '明文' }), field).toMatch(/must be sealed/);
    }
    for (const field of e2eeFields.rel_categories)
      expect(await push('rel_categories', category('form-cat', { [field]: '明文' })), field).toMatch(/must be sealed/);
    // A sealed row may still be edited in what is not personal.
    expect((await owner.client.from('contacts').update({ strength: 7 }).eq('id', 'form-sealed')).error).toBeNull();
    const { data } = await owner.client
      .from('contacts')
      .select('id, name, enc, sealed_with')
      .in('id', ['form-sealed', 'form-name', 'form-old']);
    expect(data).toEqual([{ id: 'form-sealed', name: null, enc: 'env', sealed_with: null }]);

    // Switched off: the sealed rows may still be edited, but no new envelope is taken.
    await owner.client.from('e2ee_config').delete().eq('user_id', owner.id);
    expect((await owner.client.from('contacts').update({ strength: 8 }).eq('id', 'form-sealed')).error).toBeNull();
    expect(await push('contacts', { ...sealed('form-sealed'), enc: 'env2' })).toMatch(/no end-to-end encryption/);
    expect(await push('contacts', contactRow('form-sealed', owner.id))).toBeNull();
  });
});
