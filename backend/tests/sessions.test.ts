// When sessions end: a recovery or a password change ends every other session of the account
// (refresh and access tokens both), a sign-out ends the access token on the table API too, two
// racing refreshes of one token both succeed, a repeat sign-up on an unconfirmed address takes it
// over without a trace of the first registrant, and idle sessions and old used tokens are purged.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { goodPassword, newEmail, startServer, type TestServer } from './serverHarness';

interface Session {
  access_token: string;
  refresh_token: string;
  user: { id: string; user_metadata: Record<string, unknown>; email_confirmed_at: string | null };
}

async function auth(server: TestServer, path: string, body: unknown, token?: string, method = 'POST') {
  const res = await fetch(`${server.url}/auth/v1/${path}`, {
    method,
    headers: {
      apikey: server.anonKey,
      'content-type': 'application/json',
      ...(token ? { authorization: `Bearer ${token}` } : {}),
    },
    body: JSON.stringify(body),
  });
  return { status: res.status, body: (await res.json().catch(() => ({}))) as Record<string, unknown> };
}

const signIn = async (server: TestServer, email: string, password: string) =>
  (await auth(server, 'token?grant_type=password', { email, password })).body as unknown as Session;
const refresh = (server: TestServer, token: string) =>
  auth(server, 'token?grant_type=refresh_token', { refresh_token: token });

async function readRows(server: TestServer, token: string): Promise<number> {
  const res = await fetch(`${server.url}/rest/v1/contacts?select=id`, {
    headers: { apikey: server.anonKey, authorization: `Bearer ${token}` },
  });
  return res.status;
}

function lastCode(server: TestServer, email: string): string {
  const mail = server
    .outbox()
    .filter((m) => m.to === email)
    .at(-1);
  return /\b(\d{6})\b/.exec(mail?.text ?? '')?.[1] ?? '';
}

describe('sessions without e-mail confirmation', () => {
  let server: TestServer;
  beforeAll(async () => {
    server = await startServer();
  });
  afterAll(async () => {
    await server?.stop();
  });

  it("a recovery by mailed code ends the squatter's refresh and access tokens", async () => {
    const email = newEmail();
    // Someone registers the owner's address first and keeps the session.
    const squatter = (await auth(server, 'signup', { email, password: 'Squatter pass!' })).body as unknown as Session;
    expect(await readRows(server, squatter.access_token)).toBe(200);

    expect((await auth(server, 'recover', { email })).status).toBe(200);
    const owner = (await auth(server, 'verify', { email, token: lastCode(server, email), type: 'recovery' }))
      .body as unknown as Session;
    expect((await auth(server, 'user', { password: 'Owner pass 2!' }, owner.access_token, 'PUT')).status).toBe(200);

    expect(await refresh(server, squatter.refresh_token)).toMatchObject({ status: 400 });
    expect(await readRows(server, squatter.access_token)).toBe(401);
    expect(await readRows(server, owner.access_token)).toBe(200);
    expect((await refresh(server, owner.refresh_token)).status).toBe(200);
  });

  it('a password change ends the other devices and keeps the one that asked', async () => {
    const email = newEmail();
    await auth(server, 'signup', { email, password: goodPassword });
    const laptop = await signIn(server, email, goodPassword);
    const phone = await signIn(server, email, goodPassword);
    expect((await auth(server, 'user', { password: 'An0ther pass!' }, laptop.access_token, 'PUT')).status).toBe(200);
    expect(await readRows(server, phone.access_token)).toBe(401);
    expect((await refresh(server, phone.refresh_token)).status).toBe(400);
    expect(await readRows(server, laptop.access_token)).toBe(200);
    expect((await refresh(server, laptop.refresh_token)).status).toBe(200);
  });

  it('a sign-out ends the access token on the table API, not only on the auth service', async () => {
    const email = newEmail();
    await auth(server, 'signup', { email, password: goodPassword });
    const session = await signIn(server, email, goodPassword);
    expect(await readRows(server, session.access_token)).toBe(200);
    const out = await fetch(`${server.url}/auth/v1/logout?scope=local`, {
      method: 'POST',
      headers: { apikey: server.anonKey, authorization: `Bearer ${session.access_token}` },
    });
    expect(out.status).toBe(204);
    expect(await readRows(server, session.access_token)).toBe(401);
  });

  it('two racing refreshes of one token both succeed; a reuse after the grace ends the session', async () => {
    const email = newEmail();
    await auth(server, 'signup', { email, password: goodPassword });
    const session = await signIn(server, email, goodPassword);
    const [a, b] = await Promise.all([refresh(server, session.refresh_token), refresh(server, session.refresh_token)]);
    expect([a.status, b.status]).toEqual([200, 200]);
    expect(a.body.refresh_token).not.toBe(b.body.refresh_token);
    expect((await refresh(server, a.body.refresh_token as string)).status).toBe(200);

    server.sql(`update auth.refresh_tokens set revoked_at = now() - interval '1 minute' where revoked`);
    expect((await refresh(server, session.refresh_token)).body.code).toBe('refresh_token_already_used');
    expect((await refresh(server, b.body.refresh_token as string)).status).toBe(400);
  });
});

it('purges sessions idle past their lifetime, old used refresh tokens and expired codes', async () => {
  const server = await startServer();
  try {
    // Rows as an older server left them, before the first sign-in of this one runs the purge.
    server.sql(`
      insert into auth.users (id, email, encrypted_password) values
        ('00000000-0000-4000-8000-000000000001', 'old@example.test', 'x');
      insert into auth.sessions (id, user_id, refreshed_at) values
        ('00000000-0000-4000-8000-0000000000a1', '00000000-0000-4000-8000-000000000001', now() - interval '91 days'),
        ('00000000-0000-4000-8000-0000000000a2', '00000000-0000-4000-8000-000000000001', now() - interval '1 day');
      insert into auth.refresh_tokens (token_hash, session_id, user_id, revoked, revoked_at) values
        ('used-old', '00000000-0000-4000-8000-0000000000a2', '00000000-0000-4000-8000-000000000001', true, now() - interval '8 days'),
        ('used-new', '00000000-0000-4000-8000-0000000000a2', '00000000-0000-4000-8000-000000000001', true, now()),
        ('live', '00000000-0000-4000-8000-0000000000a2', '00000000-0000-4000-8000-000000000001', false, null);
      insert into auth.one_time_codes (user_id, purpose, code_hash, expires_at) values
        ('00000000-0000-4000-8000-000000000001', 'recovery', 'h', now() - interval '1 hour');`);
    await auth(server, 'signup', { email: newEmail(), password: goodPassword });
    expect(
      server.sql(`select string_agg(right(id::text, 2), ',' order by id) from auth.sessions where user_id =
      '00000000-0000-4000-8000-000000000001'`),
    ).toBe('a2');
    expect(
      server.sql(`select string_agg(token_hash, ',' order by token_hash) from auth.refresh_tokens where user_id =
      '00000000-0000-4000-8000-000000000001'`),
    ).toBe('live,used-new');
    expect(server.sql('select count(*) from auth.one_time_codes')).toBe('0');
  } finally {
    await server.stop();
  }
});

describe('repeat sign-up with e-mail confirmation on', () => {
  let server: TestServer;
  beforeAll(async () => {
    server = await startServer({ env: { TENVRA_SERVER_CONFIRM_EMAIL: '1' } });
  });
  afterAll(async () => {
    await server?.stop();
  });

  it('an unconfirmed address goes to whoever signs up last, and nothing of the first leaks', async () => {
    const email = newEmail();
    const first = await auth(server, 'signup', { email, password: 'First pass 1!', data: { name: 'First Secret' } });
    expect(first.status).toBe(200);
    const second = await auth(server, 'signup', { email, password: 'Second pass 2!', data: { name: 'Second' } });
    expect(second.status).toBe(200);
    expect(JSON.stringify(second.body)).not.toContain('First Secret');
    expect((second.body as unknown as Session['user']).user_metadata).toEqual({ name: 'Second' });

    const verified = await auth(server, 'verify', { email, token: lastCode(server, email), type: 'signup' });
    expect(verified.status).toBe(200);
    expect((await auth(server, 'token?grant_type=password', { email, password: 'First pass 1!' })).status).toBe(400);
    expect((await auth(server, 'token?grant_type=password', { email, password: 'Second pass 2!' })).status).toBe(200);
  });

  it('a confirmed address answers like a fresh sign-up: unconfirmed, with the caller’s own metadata', async () => {
    const email = newEmail();
    await auth(server, 'signup', { email, password: goodPassword, data: { name: 'Owner' } });
    await auth(server, 'verify', { email, token: lastCode(server, email), type: 'signup' });
    const again = await auth(server, 'signup', { email, password: 'Other pass 1!', data: { name: 'Prober' } });
    expect(again.status).toBe(200);
    const user = again.body as unknown as Session['user'] & { identities: unknown[] };
    expect({ confirmed: user.email_confirmed_at, meta: user.user_metadata, identities: user.identities }).toEqual({
      confirmed: null,
      meta: { name: 'Prober' },
      identities: [],
    });
    expect((await auth(server, 'token?grant_type=password', { email, password: 'Other pass 1!' })).status).toBe(400);
  });
});
