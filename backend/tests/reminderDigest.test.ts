// The daily mail of contacts due for a reminder, from tenvra-server to each opted-in account:
// the opt-in under row-level security, names only for accounts the server can read, one mail a
// day, and none for an account with nobody due.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { contactRow, signedUp, type Account } from './accounts';
import { startServer, type TestServer } from './serverHarness';

let server: TestServer;
const dayMs = 86_400_000;
const daysAgo = (days: number) => new Date(Date.now() - days * dayMs).toISOString();

async function seed(
  account: Account,
  contacts: { id: string; name: string | null; last: string | null; days: number; enc?: string }[],
) {
  const rows = contacts.map((c) =>
    contactRow(`${account.id}-${c.id}`, account.id, { name: c.name, last_contact_at: c.last, enc: c.enc ?? null }),
  );
  const reminders = contacts.map((c) => ({
    user_id: account.id,
    contact_id: `${account.id}-${c.id}`,
    frequency_days: c.days,
    enabled: 1,
    updated_at: daysAgo(2),
  }));
  expect((await account.client.from('contacts').insert(rows)).error).toBeNull();
  expect((await account.client.from('reminders').insert(reminders)).error).toBeNull();
}

async function optIn(account: Account, timeZone = 'Asia/Shanghai') {
  const { error } = await account.client
    .from('reminder_mail')
    .upsert({ user_id: account.id, enabled: 1, time_zone: timeZone }, { onConflict: 'user_id' });
  expect(error).toBeNull();
}

let plain: Account;
let sealed: Account;
let idle: Account;
let silent: Account;

beforeAll(async () => {
  // Digest rounds every second, from midnight on: the schedule of a test, not of a user.
  server = await startServer({ env: { TENVRA_SERVER_DIGEST_SECONDS: '1', TENVRA_SERVER_DIGEST_HOUR: '0' } });
  [plain, sealed, idle, silent] = [
    await signedUp(server),
    await signedUp(server),
    await signedUp(server),
    await signedUp(server),
  ];
});

afterAll(async () => {
  await server?.stop();
});

describe('the reminder mail opt-in', () => {
  it('belongs to its account alone, and refuses a zone the server does not know', async () => {
    await optIn(plain);
    const theirs = await sealed.client.from('reminder_mail').select('*').eq('user_id', plain.id);
    expect(theirs.data).toEqual([]);
    const forged = await sealed.client
      .from('reminder_mail')
      .upsert({ user_id: plain.id, enabled: 0, time_zone: 'UTC' }, { onConflict: 'user_id' });
    expect(forged.error).not.toBeNull();
    const anon = await server.client().from('reminder_mail').select('*');
    expect(anon.data ?? []).toEqual([]);
    expect(server.sql(`select enabled from public.reminder_mail where user_id = '${plain.id}'`)).toBe('1');

    const bad = await plain.client
      .from('reminder_mail')
      .upsert({ user_id: plain.id, enabled: 1, time_zone: 'Mars/Olympus' }, { onConflict: 'user_id' });
    expect(bad.error?.message).toContain('unknown time zone');
  });

  it('survives its migration running again, as at every start of the server', async () => {
    const migration = join(__dirname, '../supabase/migrations/20261216000300_reminder_mail.sql');
    server.sql(readFileSync(migration, 'utf8'));
    expect(server.sql(`select enabled, time_zone from public.reminder_mail where user_id = '${plain.id}'`)).toBe(
      '1|Asia/Shanghai',
    );
    const theirs = await sealed.client.from('reminder_mail').select('*');
    expect(theirs.data).toEqual([]);
  });

  it('keeps who is due across accounts from users', async () => {
    const { error } = await plain.client.rpc('tenvra_claim_reminder_digests', { p_hour: 0 });
    expect(error).not.toBeNull();
    const sent = await plain.client.from('reminder_mail_sent').select('*');
    expect(sent.data ?? []).toEqual([]);
  });
});

describe('the daily digest', () => {
  beforeAll(async () => {
    await seed(plain, [
      { id: 'a', name: '林小雨', last: daysAgo(7), days: 7 }, // the seventh day: due today
      { id: 'b', name: '王磊', last: daysAgo(3), days: 7 }, // not yet
      { id: 'c', name: '陈晨', last: null, days: 30 }, // never contacted: due since the reminder was set
    ]);
    // An encrypted account: its names live only in the envelope the server cannot open.
    expect(
      (await sealed.client.from('e2ee_config').insert({ user_id: sealed.id, salt: 's', verifier: 'v' })).error,
    ).toBeNull();
    await seed(sealed, [
      { id: 'a', name: null, last: daysAgo(9), days: 7, enc: 'sealed-envelope' },
      { id: 'b', name: null, last: daysAgo(1), days: 7, enc: 'sealed-envelope' },
    ]);
    await seed(idle, [{ id: 'a', name: '赵敏', last: daysAgo(1), days: 30 }]);
    await seed(silent, [{ id: 'a', name: '周芷若', last: daysAgo(40), days: 7 }]); // due, but never opted in
    await Promise.all([optIn(sealed, 'America/New_York'), optIn(idle, 'UTC')]);
  });

  const mailsTo = (account: Account) => server.outbox().filter((m) => m.to === account.email);
  const waitForMails = async (count: number) => {
    const deadline = Date.now() + 20_000;
    while (server.outbox().length < count && Date.now() < deadline) await new Promise((r) => setTimeout(r, 200));
  };

  it('mails an opted-in account its due contacts, most overdue first', async () => {
    await waitForMails(2);
    const [mail] = mailsTo(plain);
    expect(mail.subject).toBe('Tenvra：今天有 2 位联系人该联系了');
    expect(mail.text).toContain('· 陈晨（逾期 2 天）\n· 林小雨（今天到期）\n');
    expect(mail.text).not.toContain('王磊');
    expect(mail.text).toContain('关闭「每日提醒邮件」');
  });

  it('tells an encrypted account only how many are due, and asks to open the app', async () => {
    const [mail] = mailsTo(sealed);
    expect(mail.subject).toBe('Tenvra：今天有 1 位联系人该联系了');
    expect(mail.text).toContain('端到端加密');
    expect(mail.text).toContain('打开 Tenvra 就能看到名单');
    expect(mail.text).not.toContain('sealed-envelope');
    expect(mail.text).not.toContain('—');
  });

  it('sends nothing to an account with nobody due or without the opt-in, and nothing twice a day', async () => {
    // Several more rounds run meanwhile.
    await new Promise((r) => setTimeout(r, 3000));
    expect(mailsTo(idle)).toEqual([]);
    expect(mailsTo(silent)).toEqual([]);
    expect(mailsTo(plain)).toHaveLength(1);
    expect(mailsTo(sealed)).toHaveLength(1);
    expect(server.outbox()).toHaveLength(2);
  });

  it('sends nothing once the account switches the mail off', async () => {
    await plain.client.from('reminder_mail').update({ enabled: 0 }).eq('user_id', plain.id);
    server.sql(`delete from public.reminder_mail_sent where user_id = '${plain.id}'`); // as on the next day
    await new Promise((r) => setTimeout(r, 3000));
    expect(mailsTo(plain)).toHaveLength(1);
  });
});
