// The sync engine of the local store against tenvra-server: two devices of one account.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { idle, openDevice, sync, type Device } from './devices';
import { newEmail, startServer, type TestServer } from './serverHarness';

let server: TestServer;
const devices: Device[] = [];
beforeAll(async () => {
  server = await startServer();
});
afterAll(async () => {
  await server?.stop();
});
afterEach(async () => {
  vi.useRealTimers();
  for (const d of devices.splice(0)) {
    await idle(d);
    d.dispose();
  }
});

async function pair(): Promise<[Device, Device]> {
  const email = newEmail();
  const first = await openDevice(server, email, { signUp: true });
  const second = await openDevice(server, email);
  devices.push(first, second);
  return [first, second];
}

const names = async (d: Device) => (await idle(d), await d.store.load(d.owner)).contacts.map((c) => c.name).sort();

describe('sync', () => {
  it('sends nothing in local mode; switching to cloud pushes every pending row, then pulls', async () => {
    const [a, b] = await pair();
    await a.store.setSyncMode(a.owner, 'local');
    a.requests.length = 0;
    await a.store.createContact(a.owner, { id: 'l-1', name: '李雷' });
    await a.store.createCategory(a.owner, { id: 'l-k', name: '同学', color: '#5856d6', sort: 6 });
    await a.store.setReminder(a.owner, 'l-1', { frequency_days: 14, enabled: 1 });
    expect(await sync(a)).toBe(false);
    expect(a.requests).toEqual([]);
    expect(await a.store.pendingCount(a.owner)).toBe(3);

    await a.store.setSyncMode(a.owner, 'cloud');
    expect(await a.store.pendingCount(a.owner)).toBe(0);
    expect(await names(b)).toEqual(['李雷']);
    const loaded = await b.store.load(b.owner);
    expect(loaded.reminders).toEqual({ 'l-1': { frequency_days: 14, enabled: 1, updated_at: expect.any(String) } });
    expect(loaded.categories.map((c) => c.name || c.preset_key)).toEqual([
      'core',
      'strong',
      'medium',
      'weak',
      'normal',
      '同学',
    ]);
  });

  it('carries edits and deletions both ways, one request per table each way', async () => {
    const [a, b] = await pair();
    await a.store.createContact(a.owner, { id: 'e-1', name: '韩梅梅' });
    await a.store.createCategory(a.owner, { id: 'e-k', name: '球友', color: '#34c759', sort: 6 });
    await sync(a);
    await idle(b);
    await b.store.load(b.owner);
    await b.store.updateContact(b.owner, 'e-1', { notes: '周末打球', category_id: 'e-k' });
    await b.store.deleteCategory(b.owner, 'e-k');
    await sync(b);

    a.requests.length = 0;
    expect(await sync(a)).toBe(true);
    const tableRequests = a.requests.filter((r) => r.includes('/rest/v1/'));
    // The account's encryption setting is read first: another device may have switched it since.
    expect(tableRequests).toEqual([
      'GET /rest/v1/e2ee_config',
      'GET /rest/v1/contacts',
      'GET /rest/v1/rel_categories',
      'GET /rest/v1/reminders',
    ]);
    const state = await a.store.readLocal(a.owner);
    expect(state.contacts[0]).toMatchObject({ id: 'e-1', notes: '周末打球', category_id: null });
    expect(state.categories.some((c) => c.id === 'e-k')).toBe(false);
    // The deletion is stored, not dropped, so it can travel on.
    expect(a.sql.prepare("SELECT deleted_at IS NOT NULL AS gone FROM rel_categories WHERE id = 'e-k'").get()).toEqual({
      gone: 1,
    });

    // A quiet synchronisation asks only for what is new and receives nothing.
    expect(await sync(a)).toBe(false);
  });

  it('stops at the first failing step and reports it after load, keeping rows pending', async () => {
    const [a] = await pair();
    await a.store.createContact(a.owner, { id: 'f-1', name: '失败' });
    await a.store.createCategory(a.owner, { id: 'f-k', name: '未推', color: '#34c759', sort: 6 });
    server.sql('revoke insert on contacts from authenticated');
    try {
      await idle(a);
      await a.store.load(a.owner);
      expect(a.store.lastSyncError()).toMatch(/^push contacts: permission denied for table contacts/);
      expect(server.sql(`select count(*) from rel_categories where id = 'f-k'`)).toBe('0');
      expect(await a.store.pendingCount(a.owner)).toBe(2);
    } finally {
      server.sql('grant insert on contacts to authenticated');
    }
    await idle(a);
    await a.store.load(a.owner);
    expect(a.store.lastSyncError()).toBeNull();
    expect(await a.store.pendingCount(a.owner)).toBe(0);
  });

  it('delivers an edit made offline with a clock a day behind to a device that already pulled later edits', async () => {
    const [a, b] = await pair();
    await a.store.createContact(a.owner, { id: 'k-1', name: '时钟' });
    await sync(a);
    await sync(b);

    // B goes offline with a clock a day behind and edits; A keeps editing and syncing meanwhile.
    b.offline.on = true;
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(Date.now() - 86_400_000);
    await b.store.updateContact(b.owner, 'k-1', { city: '成都' });
    vi.useRealTimers();
    await a.store.createContact(a.owner, { id: 'k-2', name: '后来' });
    await sync(a);
    b.offline.on = false;
    await sync(b);

    await sync(a);
    const k1 = (await a.store.readLocal(a.owner)).contacts.find((c) => c.id === 'k-1');
    expect(k1?.city).toBe('成都');
  });

  it.each([
    ['while its push is on the way', 'POST /rest/v1/contacts'],
    ['while its pull is on the way', 'GET /rest/v1/contacts'],
  ])('keeps a write made %s, and pushes it next time', async (_when, request) => {
    const [a, b] = await pair();
    const id = `c-${request.split(' ')[0]}`;
    await a.store.createContact(a.owner, { id: id, name: '并发' });
    await sync(a);
    await sync(b);
    await b.store.updateContact(b.owner, id, { city: '旧值' });
    await sync(b);
    await a.store.updateContact(a.owner, id, { role: '先前的改动' });
    await idle(a);
    await a.store.setSyncMode(a.owner, 'local');
    await a.store.setSyncMode(a.owner, 'cloud').catch(() => undefined);

    a.before(request, () => a.store.updateContact(a.owner, id, { city: '新值' }));
    await a.store.updateContact(a.owner, id, { role: '先前的改动 2' });
    await idle(a);
    const local = (await a.store.readLocal(a.owner)).contacts[0];
    expect(local.city).toBe('新值');
    expect(await a.store.pendingCount(a.owner)).toBe(1);
    await sync(a);
    await sync(b);
    expect((await b.store.readLocal(b.owner)).contacts[0]).toMatchObject({ city: '新值', role: '先前的改动 2' });
  });

  it('pushes a long offline session in one request per table, every row whole, and the other device gets them all', async () => {
    const [a, b] = await pair();
    await sync(a);
    const rows = 3000;
    const insert = a.sql.prepare(
      'INSERT INTO contacts (id, user_id, name, notes, strength, created_at, updated_at, synced) VALUES (?, ?, ?, ?, ?, ?, ?, 0)',
    );
    const ids = Array.from({ length: rows }, () => crypto.randomUUID());
    a.sql.transaction(() =>
      ids.forEach((id, i) =>
        insert.run(
          id,
          a.owner,
          `离线 ${i}`,
          i % 2 ? null : '引号 "x"\n换行',
          i % 100,
          '2026-11-02T08:15:30.123Z',
          '2026-11-02T08:15:30.123Z',
        ),
      ),
    )();
    a.requests.length = 0;
    await sync(a);
    expect(a.requests.filter((r) => r.startsWith('POST /rest/v1/'))).toEqual(['POST /rest/v1/contacts']);
    expect(await a.store.pendingCount(a.owner)).toBe(0);
    expect(
      server.sql(`select count(*), count(distinct name), sum(strength) from contacts where user_id = '${a.owner}'`),
    ).toBe(`${rows}|${rows}|${ids.reduce((sum, _, i) => sum + (i % 100), 0)}`);
    expect(
      JSON.parse(
        server.sql(
          `select row_to_json(t)::text from (select name, notes, strength from contacts where id = '${ids[4]}') t`,
        ),
      ),
    ).toEqual({ name: '离线 4', notes: '引号 "x"\n换行', strength: 4 });
    await sync(b);
    expect((await b.store.readLocal(b.owner)).contacts).toHaveLength(rows);
  });
});
