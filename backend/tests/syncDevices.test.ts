// Several devices and accounts on tenvra-server, each case a situation that once leaked plain
// text into an encrypted account or lost an edit: a device that never unlocked, two accounts
// taking turns on one store, a second device enabling, encryption actions racing a running
// synchronisation, encryption switched off elsewhere, a whole account converted while another
// device edits, two devices enabling at once, and a category deleted while another device assigns it.
import { afterAll, afterEach, beforeAll, expect, it, vi } from 'vitest';
import { createBridge } from '../../data/bridge';
import { LocalDataSource } from '../../data/localStore';
import { idle, memorySecrets, openDevice, switchAccount, sync, type Device } from './devices';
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
  for (const d of devices.splice(0)) {
    await idle(d).catch(() => undefined);
    d.dispose();
  }
});

async function device(email: string, signUp = false): Promise<Device> {
  const d = await openDevice(server, email, { signUp });
  devices.push(d);
  return d;
}

const row = (table: string, id: string): Record<string, unknown> =>
  JSON.parse(
    server.sql(`select coalesce(row_to_json(t)::text, 'null') from (select * from ${table} where id = '${id}') t`),
  );
const plainNames = (owner: string) =>
  Number(
    server.sql(
      `select count(*) from contacts where user_id = '${owner}' and (coalesce(name, '') <> '' or coalesce(notes, '') <> '' or coalesce(city, '') <> '')`,
    ),
  );
const sleep = (ms: number) => new Promise<void>((done) => setTimeout(done, ms));
const local = (d: Device, id: string) =>
  d.sql.prepare('SELECT * FROM contacts WHERE id = ?').get(id) as Record<string, unknown>;

interface Pair {
  a: Device;
  b: Device;
  email: string;
}

async function pair(): Promise<Pair> {
  const email = newEmail();
  const a = await device(email, true);
  const b = await device(email);
  return { a, b, email };
}

const cases: { name: string; run(p: Pair): Promise<void> }[] = [
  {
    name: 'a device that never unlocked keeps its edits and new contacts pending instead of pushing them plain',
    async run({ a, b }) {
      const id = crypto.randomUUID();
      await a.store.createContact(a.owner, { id, name: '旧名字' });
      await sync(a);
      await sync(b);
      await idle(a);
      await a.store.enableE2EE(a.owner, 'passphrase one');
      await b.store.updateContact(b.owner, id, { name: '锁着改的', notes: '秘密' });
      const fresh = crypto.randomUUID();
      await b.store.createContact(b.owner, { id: fresh, name: '锁着新建的' });
      await sync(b);
      expect(b.store.getE2EE()).toEqual({ enabled: true, unlocked: false });
      expect(plainNames(a.owner)).toBe(0);
      expect(await b.store.pendingCount(b.owner)).toBe(2);
      await sync(a);
      expect(local(a, id).name).toBe('旧名字');
      await idle(b);
      await b.store.unlockE2EE(b.owner, 'passphrase one');
      expect(plainNames(a.owner)).toBe(0);
      await sync(a);
      expect(local(a, id)).toMatchObject({ name: '锁着改的', notes: '秘密' });
      expect(local(a, fresh).name).toBe('锁着新建的');
    },
  },
  {
    name: 'enabling on a second device keeps the first device’s newer sealed edits and deletions',
    async run({ a, b }) {
      const id = crypto.randomUUID();
      const cat = crypto.randomUUID();
      await a.store.createContact(a.owner, { id, name: '联系人' });
      await a.store.createCategory(a.owner, { id: cat, name: '要删的', color: '#5856d6', sort: 9 });
      await sync(a);
      await sync(b);
      await idle(a);
      await a.store.enableE2EE(a.owner, 'passphrase two');
      await a.store.updateContact(a.owner, id, { city: '新城市' });
      await a.store.deleteCategory(a.owner, cat);
      await sync(a);
      await sync(b);
      await idle(b);
      await b.store.enableE2EE(b.owner, 'passphrase two');
      await sync(a);
      expect(local(a, id).city).toBe('新城市');
      expect(local(b, id).city).toBe('新城市');
      expect(row('rel_categories', cat).deleted_at).not.toBeNull();
      expect(plainNames(a.owner)).toBe(0);
    },
  },
  {
    name: 'enabling while a push is in flight leaves nothing plain and nothing falsely in step',
    async run({ a }) {
      const id = crypto.randomUUID();
      await idle(a);
      // The write's background push is held on its way while encryption is switched on.
      a.before('POST /rest/v1/contacts', () => sleep(1500));
      await a.store.createContact(a.owner, { id, name: '推送途中' });
      await a.store.enableE2EE(a.owner, 'passphrase three');
      await idle(a);
      expect(row('contacts', id)).toMatchObject({ name: null, enc: expect.any(String) });
      expect(await a.store.pendingCount(a.owner)).toBe(0);
    },
  },
  {
    name: 'disabling while a push is in flight leaves every row plain on the server',
    async run({ a }) {
      const id = crypto.randomUUID();
      await idle(a);
      await a.store.enableE2EE(a.owner, 'passphrase four');
      a.before('POST /rest/v1/contacts', () => sleep(1500));
      await a.store.createContact(a.owner, { id, name: '关闭途中' });
      await a.store.disableE2EE(a.owner);
      await idle(a);
      expect(row('contacts', id)).toMatchObject({ name: '关闭途中', enc: null });
    },
  },
  {
    name: 'unlocking during an in-flight pull still brings down the rows skipped while locked',
    async run({ a, b }) {
      const id = crypto.randomUUID();
      await idle(a);
      await a.store.enableE2EE(a.owner, 'passphrase five');
      await a.store.createContact(a.owner, { id, name: '锁着时跳过的' });
      await sync(a);
      // A later row of B's own moves its cursor past the sealed one it skips.
      await b.store.createContact(b.owner, { id: crypto.randomUUID(), name: '之后的' });
      await sync(b);
      let unlocking: Promise<void> = Promise.resolve();
      b.before('GET /rest/v1/contacts', async () => {
        unlocking = b.store.unlockE2EE(b.owner, 'passphrase five');
        // The pull goes on once the unlock is through, or has waited long enough for it.
        await Promise.race([unlocking.catch(() => undefined), sleep(2000)]);
      });
      await sync(b);
      await unlocking;
      expect(local(b, id)?.name).toBe('锁着时跳过的');
    },
  },
  {
    name: 'encryption switched off on another device lets this one go plain again',
    async run({ a, b }) {
      await idle(a);
      await a.store.enableE2EE(a.owner, 'passphrase six');
      await idle(b);
      await b.store.unlockE2EE(b.owner, 'passphrase six');
      await idle(a);
      await a.store.disableE2EE(a.owner);
      const id = crypto.randomUUID();
      await b.store.createContact(b.owner, { id, name: '关了之后' });
      await sync(b);
      expect(b.store.getE2EE()).toEqual({ enabled: false, unlocked: false });
      expect(b.secrets.size).toBe(0);
      expect(row('contacts', id)).toMatchObject({ name: '关了之后', enc: null });
      expect(await b.store.pendingCount(b.owner)).toBe(0);
    },
  },
  {
    name: 'a whole account going plain never overwrites another device’s edit made during the conversion',
    async run({ a, b }) {
      const ids = Array.from({ length: 30 }, () => crypto.randomUUID());
      for (const [i, id] of ids.entries()) await a.store.createContact(a.owner, { id, name: `批量${i}` });
      await idle(a);
      await a.store.enableE2EE(a.owner, 'passphrase nine');
      await idle(b);
      await b.store.unlockE2EE(b.owner, 'passphrase nine');
      await sync(b);
      // Between A's pull of the sealed rows and its sending them back plain, B edits one.
      a.before('POST /rest/v1/contacts', async () => {
        await b.store.updateContact(b.owner, ids[7], { city: 'B 改的城市' });
        await sync(b);
      });
      await idle(a);
      await a.store.disableE2EE(a.owner);
      await sync(b);
      await sync(a);
      expect(row('contacts', ids[7])).toMatchObject({ name: '批量7', city: 'B 改的城市', enc: null });
      expect(local(a, ids[7]).city).toBe('B 改的城市');
      expect(plainNames(a.owner)).toBe(30);
      expect(row('contacts', ids[0]).expected_changed_at).toBeNull();
    },
  },
  {
    name: 'an edit sealed with the key the account just replaced is refused, kept, and sent again under the new one',
    async run({ a, b }) {
      const id = crypto.randomUUID();
      await a.store.createContact(a.owner, { id, name: '换钥匙前' });
      await idle(a);
      await a.store.enableE2EE(a.owner, 'passphrase ten');
      await idle(b);
      await b.store.unlockE2EE(b.owner, 'passphrase ten');
      await sync(a);
      // B seals under the old key; before its push lands, A switches the account to a new passphrase.
      b.before('POST /rest/v1/contacts', async () => {
        await idle(a);
        await a.store.disableE2EE(a.owner);
        await a.store.enableE2EE(a.owner, 'passphrase eleven');
      });
      await b.store.updateContact(b.owner, id, { city: '旧钥匙城市' });
      await idle(b);
      expect(await b.store.pendingCount(b.owner)).toBe(1);
      await sync(b);
      expect(b.store.getE2EE()).toEqual({ enabled: true, unlocked: false });
      await b.store.unlockE2EE(b.owner, 'passphrase eleven');
      await sync(a);
      expect(local(a, id)).toMatchObject({ name: '换钥匙前', city: '旧钥匙城市' });
      expect(plainNames(a.owner)).toBe(0);
    },
  },
  {
    name: 'two devices enabling at once end with one key',
    async run({ a, b }) {
      await Promise.all([idle(a), idle(b)]);
      const results = await Promise.allSettled([
        a.store.enableE2EE(a.owner, 'passphrase seven'),
        b.store.enableE2EE(b.owner, 'passphrase eight'),
      ]);
      expect(results.filter((r) => r.status === 'fulfilled')).toHaveLength(1);
      const refused = results.find((r) => r.status === 'rejected') as PromiseRejectedResult;
      expect(String(refused.reason)).toContain('口令不正确（与该账号已设的加密口令不一致）');
      const [winner, loser] = results[0].status === 'fulfilled' ? [a, b] : [b, a];
      expect(winner.store.getE2EE()).toEqual({ enabled: true, unlocked: true });
      expect(loser.store.getE2EE().unlocked).toBe(false);
    },
  },
  {
    name: 'a category deleted on one device while another assigns it reads as no category everywhere',
    async run({ a, b }) {
      const id = crypto.randomUUID();
      const cat = crypto.randomUUID();
      await a.store.createContact(a.owner, { id, name: '分组竞争' });
      await a.store.createCategory(a.owner, { id: cat, name: '将被删', color: '#5856d6', sort: 3 });
      await sync(a);
      await sync(b);
      await a.store.deleteCategory(a.owner, cat);
      await sync(a);
      await b.store.bulkAssignCategory(b.owner, [id], cat);
      await sync(b);
      await sync(b);
      await sync(a);
      expect(local(a, id).category_id).toBeNull();
      expect(local(b, id).category_id).toBeNull();
      expect(row('contacts', id).category_id).toBeNull();
    },
  },
];

it.each(cases)('$name', async ({ run }) => run(await pair()));

it('two accounts taking turns on one store each get their own rows, cursors and key', async () => {
  const first = newEmail();
  const second = newEmail();
  const shared = await device(first, true);
  const elsewhere = await device(second, true);
  // The second account already has a contact, made on its own machine.
  const older = crypto.randomUUID();
  await elsewhere.store.createContact(elsewhere.owner, { id: older, name: '第二个账号的旧联系人' });
  await sync(elsewhere);
  await idle(elsewhere);
  await elsewhere.store.enableE2EE(elsewhere.owner, 'second account passphrase');

  await idle(shared);
  await shared.store.enableE2EE(shared.owner, 'first account passphrase');
  await shared.store.createContact(shared.owner, { id: crypto.randomUUID(), name: '第一个账号的' });
  await sync(shared);
  const firstOwner = shared.owner;
  await switchAccount(shared, second);
  await shared.store.load(shared.owner);
  expect(shared.store.getE2EE()).toEqual({ enabled: true, unlocked: false });
  await idle(shared);
  await shared.store.unlockE2EE(shared.owner, 'second account passphrase');
  expect(local(shared, older)?.name).toBe('第二个账号的旧联系人');
  const fresh = crypto.randomUUID();
  await shared.store.createContact(shared.owner, { id: fresh, name: '第二个账号新建' });
  await sync(shared);
  await sync(elsewhere);
  // Sealed with the second account's key, so its own device opens it.
  expect(local(elsewhere, fresh)?.name).toBe('第二个账号新建');
  expect(plainNames(elsewhere.owner)).toBe(0);

  // Back to the first account: its key and cursors are still its own.
  await switchAccount(shared, first);
  expect(shared.owner).toBe(firstOwner);
  await sync(shared);
  expect(shared.store.getE2EE()).toEqual({ enabled: true, unlocked: true });

  // The last successful sync is each account's own and outlives a restart, even one offline.
  const lastSynced = shared.store.syncStatus().lastSyncedAt;
  expect(lastSynced).not.toBeNull();
  expect(elsewhere.store.syncStatus().lastSyncedAt).not.toBe(lastSynced);
  shared.offline.on = true;
  const restarted = new LocalDataSource(createBridge(shared.host.invoke), {
    backend: () => shared.backend,
    secrets: memorySecrets(shared.secrets),
  });
  await restarted.init();
  await restarted.load(shared.owner);
  await vi.waitFor(() => expect(restarted.syncStatus().lastSyncedAt).toBe(lastSynced));
  shared.offline.on = false;
});
