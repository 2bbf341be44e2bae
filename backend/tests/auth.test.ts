// Every auth flow the sign-in screen uses, through supabase-js against tenvra-server, including
// the error codes the screen maps to its texts.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { goodPassword, newEmail, startServer, type TestServer } from './serverHarness';

let server: TestServer;
beforeAll(async () => {
  server = await startServer();
});
afterAll(async () => {
  await server?.stop();
});

function lastCode(to: string): string {
  const mail = server
    .outbox()
    .filter((m) => m.to === to)
    .at(-1);
  const code = /\b(\d{6})\b/.exec(mail?.text ?? '')?.[1];
  if (!code) throw new Error(`no code mailed to ${to}`);
  return code;
}

describe('sign-up and sign-in without e-mail confirmation', () => {
  it('signs up with a session, and the account starts with the five preset categories', async () => {
    const client = server.client();
    const email = newEmail();
    const { data, error } = await client.auth.signUp({ email, password: goodPassword });
    expect(error).toBeNull();
    expect(data.session?.access_token).toBeTruthy();
    expect(data.user?.email).toBe(email);
    expect(data.user?.identities?.length).toBe(1);
    const { data: rows } = await client.from('rel_categories').select('preset_key, name, color, sort').order('sort');
    expect(rows).toEqual([
      { preset_key: 'core', name: '', color: '#e0504f', sort: 1 },
      { preset_key: 'strong', name: '', color: '#d48a20', sort: 2 },
      { preset_key: 'medium', name: '', color: '#34c759', sort: 3 },
      { preset_key: 'weak', name: '', color: '#4aa3df', sort: 4 },
      { preset_key: 'normal', name: '', color: '#8a94a6', sort: 5 },
    ]);
  });

  it('answers the codes the sign-in screen maps', async () => {
    const client = server.client();
    const email = newEmail();
    await client.auth.signUp({ email, password: goodPassword });
    const cases: [string, () => Promise<{ error: { code?: string; status?: number } | null }>, string, number][] = [
      ['taken address', () => client.auth.signUp({ email, password: goodPassword }), 'user_already_exists', 422],
      [
        'wrong password',
        () => client.auth.signInWithPassword({ email, password: 'Wrong pass!' }),
        'invalid_credentials',
        400,
      ],
      [
        'unknown address',
        () => client.auth.signInWithPassword({ email: newEmail(), password: goodPassword }),
        'invalid_credentials',
        400,
      ],
      ['short password', () => client.auth.signUp({ email: newEmail(), password: 'Ab!' }), 'weak_password', 422],
      ['bad code', () => client.auth.verifyOtp({ email, token: '000000', type: 'recovery' }), 'otp_expired', 403],
    ];
    for (const [name, call, code, status] of cases) {
      const { error } = await call();
      expect({ name, code: error?.code, status: error?.status }).toEqual({ name, code, status });
    }
  });

  it('signs in, reads the user, refreshes with rotation and refuses a reused refresh token', async () => {
    const client = server.client();
    const email = newEmail();
    await client.auth.signUp({ email, password: goodPassword });
    const { data, error } = await client.auth.signInWithPassword({ email, password: goodPassword });
    expect(error).toBeNull();
    const first = data.session!;
    expect((await client.auth.getUser()).data.user?.email).toBe(email);

    const refreshed = await client.auth.refreshSession();
    expect(refreshed.error).toBeNull();
    expect(refreshed.data.session?.refresh_token).not.toBe(first.refresh_token);
    expect(refreshed.data.session?.access_token).not.toBe(first.access_token);

    // Past the few seconds of grace two racing refreshes get (see sessions.test.ts).
    server.sql(`update auth.refresh_tokens set revoked_at = now() - interval '1 minute' where revoked`);
    const reuse = await fetch(`${server.url}/auth/v1/token?grant_type=refresh_token`, {
      method: 'POST',
      headers: { apikey: server.anonKey, 'content-type': 'application/json' },
      body: JSON.stringify({ refresh_token: first.refresh_token }),
    });
    expect(reuse.status).toBe(400);
    expect((await reuse.json()).code).toBe('refresh_token_already_used');
  });

  it('resets a password with a mailed code: verify, change, sign out, sign in with the new one', async () => {
    const client = server.client();
    const email = newEmail();
    await client.auth.signUp({ email, password: goodPassword });
    await client.auth.signOut();
    expect((await client.auth.resetPasswordForEmail(email)).error).toBeNull();
    const events: string[] = [];
    client.auth.onAuthStateChange((event) => events.push(event));
    const verified = await client.auth.verifyOtp({ email, token: lastCode(email), type: 'recovery' });
    expect(verified.error).toBeNull();
    expect(events).toContain('PASSWORD_RECOVERY');
    const same = await client.auth.updateUser({ password: goodPassword });
    expect(same.error?.code).toBe('same_password');
    expect((await client.auth.updateUser({ password: 'N3w pass word!' })).error).toBeNull();
    expect((await client.auth.signOut()).error).toBeNull();
    expect((await client.auth.signInWithPassword({ email, password: goodPassword })).error?.code).toBe(
      'invalid_credentials',
    );
    expect((await client.auth.signInWithPassword({ email, password: 'N3w pass word!' })).error).toBeNull();
  });

  it('a recovery request for an unknown address looks the same and mails nothing', async () => {
    const client = server.client();
    const email = newEmail();
    expect((await client.auth.resetPasswordForEmail(email)).error).toBeNull();
    expect(server.outbox().some((m) => m.to === email)).toBe(false);
  });

  it('signs out: the old access token no longer reads the user', async () => {
    const client = server.client();
    const email = newEmail();
    const { data } = await client.auth.signUp({ email, password: goodPassword });
    const token = data.session!.access_token;
    await client.auth.signOut();
    const res = await fetch(`${server.url}/auth/v1/user`, {
      headers: { apikey: server.anonKey, authorization: `Bearer ${token}` },
    });
    expect(res.status).toBe(403);
  });

  it('limits sign-in attempts per address', async () => {
    const client = server.client();
    const email = newEmail();
    let code: string | undefined;
    for (let i = 0; i < 12 && code !== 'over_request_rate_limit'; i++) {
      code = (await client.auth.signInWithPassword({ email, password: 'Wrong pass!' })).error?.code;
    }
    expect(code).toBe('over_request_rate_limit');
  });

  it('keeps no password or token in the clear in the database', async () => {
    const email = newEmail();
    const { data } = await server.client().auth.signUp({ email, password: goodPassword });
    const dump = server.sql(`select encrypted_password from auth.users where email = '${email}'`);
    expect(dump).toMatch(/^\$argon2id\$/);
    const tokens = server.sql("select string_agg(token_hash, ',') from auth.refresh_tokens");
    expect(tokens).not.toContain(data.session!.refresh_token);
  });
});

describe('sign-up with e-mail confirmation on', () => {
  let confirming: TestServer;
  beforeAll(async () => {
    confirming = await startServer({ env: { TENVRA_SERVER_CONFIRM_EMAIL: '1' } });
  });
  afterAll(async () => {
    await confirming?.stop();
  });

  it('needs the mailed code before sign-in, and answers a taken address with an empty identity list', async () => {
    const client = confirming.client();
    const email = newEmail();
    const first = await client.auth.signUp({ email, password: goodPassword });
    expect(first.error).toBeNull();
    expect(first.data.session).toBeNull();
    expect((await client.auth.signInWithPassword({ email, password: goodPassword })).error?.code).toBe(
      'email_not_confirmed',
    );
    const code = /\b(\d{6})\b/.exec(
      confirming
        .outbox()
        .filter((m) => m.to === email)
        .at(-1)!.text,
    )![1];
    expect((await client.auth.verifyOtp({ email, token: code, type: 'signup' })).error).toBeNull();
    const again = await client.auth.signUp({ email, password: goodPassword });
    expect(again.error).toBeNull();
    expect(again.data.user?.identities).toEqual([]);
    expect(again.data.session).toBeNull();
  });
});
