// Several tenvra-server processes on one database, and realtime connections that cost the server
// nothing while idle and cannot hold up anyone else's writes.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { createServer, type Server } from 'node:http';
import type { SupabaseClient } from '@supabase/supabase-js';
import { realtimeSocket } from './realtimeSocket';
import { goodPassword, newEmail, startPeer, startServer, type PeerServer, type TestServer } from './serverHarness';

let server: TestServer;
let peer: PeerServer;
let model: Server;
const aiLimit = 2;
// Per address a minute; each client (all of these tests are one) gets three times as many sign-ups.
const signInLimit = 4;

interface Account {
  id: string;
  token: string;
  client: SupabaseClient;
}

async function signUp(on: { client(): SupabaseClient }): Promise<Account> {
  const client = on.client();
  const { data, error } = await client.auth.signUp({ email: newEmail(), password: goodPassword });
  if (error || !data.session || !data.user) throw new Error(`sign-up failed: ${error?.message}`);
  return { id: data.user.id, token: data.session.access_token, client };
}

const contact = (id: string, owner: string, notes = '') => {
  const now = new Date().toISOString();
  return { id, user_id: owner, name: id, notes, created_at: now, updated_at: now };
};

beforeAll(async () => {
  // A model that always answers, so the allowance is what decides.
  model = createServer((req, res) => {
    req.resume();
    req.on('end', () =>
      res
        .writeHead(200, { 'Content-Type': 'application/json' })
        .end(JSON.stringify({ choices: [{ index: 0, message: { role: 'assistant', content: '{"text":"hi"}' } }] })),
    );
  });
  await new Promise<void>((done) => model.listen(0, '127.0.0.1', done));
  const address = model.address();
  const env = {
    TENVRA_SERVER_SIGNIN_PER_MINUTE: String(signInLimit),
    TENVRA_AI_ENDPOINT: `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}/v1`,
    TENVRA_AI_MODEL: 'test-model',
    TENVRA_AI_DAILY_LIMIT: String(aiLimit),
  };
  server = await startServer({ env });
  peer = await startPeer(server, { env });
});

afterAll(async () => {
  await peer?.stop();
  await server?.stop();
  await new Promise((done) => model?.close(done));
});

describe('two server processes on one database', () => {
  it('delivers a change written through one to a subscriber of the other', async () => {
    const owner = await signUp(server);
    const socket = await realtimeSocket(peer.url, server.anonKey);
    expect((await socket.join('realtime:on-peer', owner.token, owner.id)).status).toBe('ok');
    const { error } = await owner.client.from('contacts').insert(contact('cross-1', owner.id));
    expect(error).toBeNull();
    await expect.poll(() => socket.changes().length, { timeout: 10_000 }).toBe(1);
    expect(socket.changes()[0][4]).toMatchObject({
      data: { type: 'INSERT', table: 'contacts', record: { id: 'cross-1', user_id: owner.id } },
    });
    socket.ws.close();
  });

  it('shares the sign-in limits: attempts through either process count against one budget', async () => {
    const signIn = (on: { url: string }, email: string) =>
      fetch(`${on.url}/auth/v1/token?grant_type=password`, {
        method: 'POST',
        headers: { apikey: server.anonKey, 'Content-Type': 'application/json' },
        body: JSON.stringify({ email, password: 'wrong password' }),
      }).then((r) => r.status);
    // The Kelvin sign folds to a k in the database, as the users' unique index folds it, so it
    // is the same address and the same budget.
    const address = `kate${Date.now()}@example.test`;
    const spellings = [address, address.replace('k', '\u212a'), address.toUpperCase(), address];
    const statuses = [];
    for (const [i, spelling] of spellings.entries()) statuses.push(await signIn(i % 2 ? peer : server, spelling));
    expect(statuses).toEqual(Array(signInLimit).fill(400));
    expect(await signIn(peer, address)).toBe(429);
    expect(await signIn(server, address.replace('k', '\u212a'))).toBe(429);
  });

  it('shares the AI allowance: calls through either process count against one day', async () => {
    const owner = await signUp(server);
    const ask = (on: { url: string }) =>
      fetch(`${on.url}/functions/v1/ai-assist`, {
        method: 'POST',
        headers: { apikey: server.anonKey, Authorization: `Bearer ${owner.token}`, 'Content-Type': 'application/json' },
        body: JSON.stringify({ task: 'summary', clientDate: '2025-03-07', contact: { name: 'Ann' } }),
      }).then((r) => r.status);
    const statuses = [await ask(server), await ask(peer), await ask(server), await ask(peer)];
    expect(statuses.filter((s) => s === 429)).toHaveLength(4 - aiLimit);
    expect(statuses.slice(aiLimit).every((s) => s === 429)).toBe(true);
  });

  it('refuses to start a process whose watched tables differ from the database, naming each difference', async () => {
    server.sql('alter publication supabase_realtime add table public.reminders');
    server.sql('drop trigger notify_deleted on public.rel_categories');
    try {
      // A process that started anyway is stopped again, so a failing run leaves nothing behind.
      const outcome = await startPeer(server).then(
        async (started) => {
          await started.stop();
          return 'started';
        },
        (error: Error) => error.message,
      );
      expect(outcome).toMatch(/reminders is published but this server does not watch it/);
      expect(outcome).toMatch(/rel_categories has no notify_deleted trigger/);
    } finally {
      server.sql('alter publication supabase_realtime drop table public.reminders');
      server.sql(
        'create trigger notify_deleted after delete on public.rel_categories referencing old table as changed_rows ' +
          'for each statement execute function public.tenvra_notify_deleted()',
      );
    }
  });
});

describe('realtime connections', () => {
  it('hold no database session while idle', async () => {
    const owner = await signUp(server);
    const sessions = () => Number(server.sql("select count(*) from pg_stat_activity where usename = 'tenvra_server'"));
    const before = sessions();
    const sockets = await Promise.all(Array.from({ length: 40 }, () => realtimeSocket(server.url, server.anonKey)));
    for (const [i, s] of sockets.entries())
      expect((await s.join(`realtime:idle-${i}`, owner.token, owner.id)).status).toBe('ok');
    // The pool may have opened the few connections it keeps; forty sockets hold none of their own.
    expect(sessions()).toBeLessThanOrEqual(Math.max(before, 12));
    sockets.forEach((s) => s.ws.close());
  });

  it('drops a subscriber that stopped reading without holding up another user’s write', async () => {
    const slow = await signUp(server);
    const other = await signUp(server);
    const socket = await realtimeSocket(server.url, server.anonKey);
    // Several channels: the connection is dropped while a change is being handed to them.
    for (const topic of ['realtime:slow-a', 'realtime:slow-b', 'realtime:slow-c'])
      expect((await socket.join(topic, slow.token, slow.id)).status).toBe('ok');
    const closed = new Promise((done) => socket.ws.once('close', done));
    // The client stops reading; the server has far more to send it than it may queue.
    socket.ws.pause();
    const notes = 'x'.repeat(2000);
    for (let batch = 0; batch < 12; batch += 1) {
      const rows = Array.from({ length: 1500 }, (_, i) => contact(`slow-${batch}-${i}`, slow.id, notes));
      const { error } = await slow.client.from('contacts').insert(rows);
      expect(error).toBeNull();
      // Another user's write answers while the stalled connection's queue fills.
      const write = await other.client.from('contacts').insert(contact(`other-${batch}`, other.id));
      expect(write.error).toBeNull();
    }
    socket.ws.resume();
    await closed;
    expect(socket.changes().length).toBeLessThan(3 * 12 * 1500);
    // And the server still serves realtime.
    const again = await realtimeSocket(server.url, server.anonKey);
    expect((await again.join('realtime:after-slow', slow.token, slow.id)).status).toBe('ok');
    again.ws.close();
  });

  it('caps the channels, bindings and message size of one connection', async () => {
    const owner = await signUp(server);
    const socket = await realtimeSocket(server.url, server.anonKey);
    for (let i = 0; i < 100; i += 1)
      expect((await socket.join(`realtime:c${i}`, owner.token, owner.id)).status).toBe('ok');
    expect(await socket.join('realtime:one-too-many', owner.token, owner.id)).toMatchObject({
      status: 'error',
      response: { reason: 'too many channels on one connection' },
    });
    socket.ws.close();

    // Bindings are capped per connection too, and a message larger than any join closes the socket.
    const other = await realtimeSocket(server.url, server.anonKey);
    const bindings = Array.from({ length: 101 }, () => ({ event: '*', schema: 'public', table: 'contacts' }));
    other.ws.send(
      JSON.stringify([
        'b',
        'b',
        'realtime:bindings',
        'phx_join',
        { config: { postgres_changes: bindings }, access_token: owner.token },
      ]),
    );
    await expect
      .poll(() => other.frames.find((f) => f[1] === 'b')?.[4], { timeout: 10_000 })
      .toMatchObject({
        status: 'error',
        response: { reason: 'too many bindings on one connection' },
      });
    const closed = new Promise((done) => other.ws.once('close', done));
    other.ws.send(JSON.stringify(['x', 'x', 'realtime:big', 'phx_join', { padding: 'x'.repeat(200_000) }]));
    await closed;
  });

  it('stops a channel when its session is signed out everywhere', async () => {
    const owner = await signUp(server);
    const socket = await realtimeSocket(peer.url, server.anonKey);
    expect((await socket.join('realtime:until-sign-out', owner.token, owner.id)).status).toBe('ok');
    const { error } = await owner.client.auth.signOut({ scope: 'global' });
    expect(error).toBeNull();
    await expect.poll(() => socket.frames.some((f) => f[3] === 'phx_close'), { timeout: 10_000 }).toBe(true);
    server.sql(
      `insert into public.contacts (id, user_id, name, created_at, updated_at) values ('after-out', '${owner.id}', 'x', 'now', 'now')`,
    );
    await new Promise((done) => setTimeout(done, 1000));
    expect(socket.changes()).toEqual([]);
    // A new join with the ended session's token is refused.
    expect((await socket.join('realtime:again', owner.token, owner.id)).status).toBe('error');
    socket.ws.close();
  });
});
