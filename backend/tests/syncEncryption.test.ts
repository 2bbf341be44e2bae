// End-to-end encryption through the sync engine against tenvra-server: the server holds only
// ciphertext, every device of the account can read, and the faults around keys are mended.
import { afterAll, afterEach, beforeAll, expect, it, vi } from 'vitest';
import { createBridge } from '../../data/bridge';
import { LocalDataSource } from '../../data/localStore';
import { idle, memorySecrets, openDevice, sync, type Device } from './devices';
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
    await idle(d);
    d.dispose();
  }
});

async function device(email: string, signUp = false): Promise<Device> {
  const d = await openDevice(server, email, { signUp });
  devices.push(d);
  return d;
}
const serverRow = (id: string) =>
  JSON.parse(
    server.sql(
      `select row_to_json(t)::text from (select name, company, notes, enc, strength from contacts where id = '${id}') t`,
    ),
  );

it('keeps the server blind, lets a second device in with the passphrase, and goes plain again on disable', async () => {
  const email = newEmail();
  const a = await device(email, true);
  const b = await device(email);
  const id = crypto.randomUUID();
  await a.store.createContact(a.owner, { id, name: '秘密联系人', company: '某公司' });
  await a.store.updateContact(a.owner, id, { notes: '只给自己看', strength: 88 });
  await sync(a);
  await sync(b);

  await idle(a);
  await a.store.enableE2EE(a.owner, 'correct horse');
  expect(a.store.getE2EE()).toEqual({ enabled: true, unlocked: true });
  expect(serverRow(id)).toMatchObject({
    name: null,
    company: null,
    notes: null,
    strength: 88,
    enc: expect.any(String),
  });
  expect(server.sql(`select length(salt) from e2ee_config where user_id = '${a.owner}'`)).toBe('24');
  expect(a.secrets.get(`tenvra_e2ee_pass_${a.owner}`)).toBe('correct horse');

  // B has no key: the sealed version is skipped, B keeps what it had.
  await a.store.updateContact(a.owner, id, { city: '加密后写的' });
  await sync(a);
  await sync(b);
  expect((await b.store.readLocal(b.owner)).contacts[0].city).toBeNull();

  await idle(b);
  await expect(b.store.unlockE2EE(b.owner, 'wrong horse')).rejects.toThrow('口令不正确');
  await expect(b.store.enableE2EE(b.owner, 'wrong horse')).rejects.toThrow(
    '口令不正确（与该账号已设的加密口令不一致）',
  );
  // The account is encrypted, so B without the key is locked, not plain.
  expect(b.store.getE2EE()).toEqual({ enabled: true, unlocked: false });
  await b.store.unlockE2EE(b.owner, 'correct horse');
  // The rows skipped while locked come down now.
  expect((await b.store.readLocal(b.owner)).contacts[0]).toMatchObject({
    name: '秘密联系人',
    city: '加密后写的',
    notes: '只给自己看',
  });

  await idle(a);
  await a.store.disableE2EE(a.owner);
  expect(a.store.getE2EE()).toEqual({ enabled: false, unlocked: false });
  expect(serverRow(id)).toMatchObject({ name: '秘密联系人', company: '某公司', enc: null });
  expect(server.sql(`select count(*) from e2ee_config where user_id = '${a.owner}'`)).toBe('0');
});

it('a remembered passphrase that no longer fits the account leaves the device locked and pushing nothing sealed', async () => {
  const email = newEmail();
  const a = await device(email, true);
  const c = await device(email);
  await a.store.enableE2EE(a.owner, 'first passphrase');
  await idle(c);
  await c.store.unlockE2EE(c.owner, 'first passphrase');

  // The account's encryption is reset elsewhere with a new passphrase.
  await idle(a);
  await a.store.disableE2EE(a.owner);
  await a.store.enableE2EE(a.owner, 'second passphrase');

  // C starts again with its old passphrase still remembered.
  const restarted = new LocalDataSource(createBridge(c.host.invoke), {
    backend: () => c.backend,
    secrets: memorySecrets(c.secrets),
  });
  await restarted.init();
  const id = crypto.randomUUID();
  await restarted.createContact(c.owner, { id, name: '锁着写的' });
  await vi.waitFor(() => expect(restarted.syncStatus().syncing).toBe(false));
  await restarted.syncNow(c.owner);
  expect(restarted.getE2EE()).toEqual({ enabled: true, unlocked: false });
  expect(server.sql(`select count(*) from contacts where id = '${id}'`)).toBe('0');
  expect(await restarted.pendingCount(c.owner)).toBe(1);

  await restarted.unlockE2EE(c.owner, 'second passphrase');
  expect(serverRow(id)).toMatchObject({ name: null, enc: expect.any(String) });
});
