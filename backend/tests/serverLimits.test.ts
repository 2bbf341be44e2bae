// What one client cannot do to everyone else: spend an address's sign-in budget, hold the request
// workers with model calls, pin a connection by never reading, take every connection, or keep
// receiving changes with a token that ran out.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { createHmac } from 'node:crypto';
import { createServer, request, type Server } from 'node:http';
import { connect } from 'node:net';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { goodPassword, newEmail, startPeer, startServer, type TestServer } from './serverHarness';
import { realtimeSocket } from './realtimeSocket';

let server: TestServer;
let model: Server;
let releaseModel: () => void = () => {};
let modelHeld: Promise<void> = Promise.resolve();
const signInLimit = 2;

async function signUp() {
  const client = server.client();
  const { data, error } = await client.auth.signUp({ email: newEmail(), password: goodPassword });
  if (error || !data.session || !data.user) throw new Error(`sign-up failed: ${error?.message}`);
  return { id: data.user.id, token: data.session.access_token, client };
}

/** A sign-in attempt from a loopback address of our choice: each is a different client. */
const signIn = (email: string, from = '127.0.0.1') =>
  new Promise<number>((done, fail) => {
    const body = JSON.stringify({ email, password: 'wrong password' });
    const req = request(
      `${server.url}/auth/v1/token?grant_type=password`,
      {
        method: 'POST',
        localAddress: from,
        headers: { apikey: server.anonKey, 'Content-Type': 'application/json' },
      },
      (res) => {
        res.resume();
        res.on('end', () => done(res.statusCode ?? 0));
      },
    );
    req.once('error', fail);
    req.end(body);
  });

beforeAll(async () => {
  // A model that answers only when the test lets it.
  model = createServer((req, res) => {
    req.resume();
    req.on('end', () => {
      void modelHeld.then(() =>
        res
          .writeHead(200, { 'Content-Type': 'application/json' })
          .end(JSON.stringify({ choices: [{ index: 0, message: { role: 'assistant', content: '{"text":"hi"}' } }] })),
      );
    });
  });
  await new Promise<void>((done) => model.listen(0, '127.0.0.1', done));
  const address = model.address();
  server = await startServer({
    env: {
      TENVRA_SERVER_SIGNIN_PER_MINUTE: String(signInLimit),
      TENVRA_AI_ENDPOINT: `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}/v1`,
      TENVRA_AI_MODEL: 'test-model',
      TENVRA_AI_DAILY_LIMIT: '100',
    },
  });
});

afterAll(async () => {
  releaseModel();
  await server?.stop();
  await new Promise((done) => model?.close(done));
});

describe('sign-in limits', () => {
  it('spend nothing of an address’s budget on requests the client’s own limit refused', async () => {
    // The client may try three times the per-address limit; spend all of it on other addresses.
    for (let i = 0; i < signInLimit * 3; i += 1)
      expect(await signIn(`spender${i}-${Date.now()}@example.test`)).toBe(400);
    const victim = `victim${Date.now()}@example.test`;
    for (let i = 0; i < signInLimit; i += 1) expect(await signIn(victim)).toBe(429);
    // The owner, from another address, still has the whole budget.
    for (let i = 0; i < signInLimit; i += 1) expect(await signIn(victim, '127.0.0.2')).toBe(400);
    expect(await signIn(victim, '127.0.0.2')).toBe(429);
  });
});

describe('slow work and slow clients', () => {
  it('answers the table API while model calls wait on the model', async () => {
    const owner = await signUp();
    modelHeld = new Promise((done) => (releaseModel = done));
    const calls = Array.from({ length: 12 }, () =>
      fetch(`${server.url}/functions/v1/ai-assist`, {
        method: 'POST',
        headers: { apikey: server.anonKey, Authorization: `Bearer ${owner.token}`, 'Content-Type': 'application/json' },
        body: JSON.stringify({ task: 'summary', clientDate: '2025-03-07', contact: { name: 'Ann' } }),
      }).then((r) => r.status),
    );
    await new Promise((done) => setTimeout(done, 500));
    let aiDone = false;
    void Promise.all(calls).then(() => (aiDone = true));
    const read = await Promise.race([
      owner.client.from('contacts').select('id'),
      new Promise<'stuck'>((done) => setTimeout(() => done('stuck'), 15_000)),
    ]);
    expect(read).not.toBe('stuck');
    expect(aiDone).toBe(false);
    releaseModel();
    expect(await Promise.all(calls)).toEqual(Array(12).fill(200));
  });

  it('disconnects a client that never reads its answer', async () => {
    const peer = await startPeer(server, { env: { TENVRA_SERVER_WRITE_TIMEOUT_SECONDS: '1' } });
    try {
      const owner = await signUp();
      // About 24 MB of rows: far more than the socket buffers hold.
      server.sql(`insert into public.contacts (id, user_id, name, notes, created_at, updated_at)
        select 'big-' || i, '${owner.id}', 'n', repeat('x', 4000), 'now', 'now' from generate_series(1, 6000) i`);
      const socket = connect(Number(new URL(peer.url).port), '127.0.0.1');
      await new Promise((done) => socket.once('connect', done));
      socket.write(
        `GET /rest/v1/contacts?select=* HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: ${server.anonKey}\r\n` +
          `Authorization: Bearer ${owner.token}\r\n\r\n`,
      );
      socket.pause();
      await new Promise((done) => setTimeout(done, 4000));
      let received = 0;
      let head = '';
      socket.on('data', (chunk: Buffer) => {
        if (head.length < 2000) head += chunk.toString('latin1', 0, Math.min(chunk.length, 2000));
        received += chunk.length;
      });
      const ended = new Promise((done) => socket.once('close', done));
      socket.resume();
      await ended;
      const length = Number(/content-length: (\d+)/i.exec(head)?.[1]);
      expect(length).toBeGreaterThan(20_000_000);
      expect(received).toBeLessThan(length);
    } finally {
      await peer.stop();
    }
  });

  it('refuses connections over its cap and serves again when some close', async () => {
    const peer = await startPeer(server, { env: { TENVRA_SERVER_MAX_CONNECTIONS: '5' } });
    try {
      const port = Number(new URL(peer.url).port);
      const open = async () => {
        const socket = connect(port, '127.0.0.1');
        const state = { closed: false };
        socket.on('close', () => (state.closed = true));
        socket.on('error', () => {});
        await new Promise((done) => socket.once('connect', done));
        return { socket, state };
      };
      const held = await Promise.all(Array.from({ length: 5 }, open));
      const extra = await open();
      await expect.poll(() => extra.state.closed, { timeout: 10_000 }).toBe(true);
      expect(held.every((h) => !h.state.closed)).toBe(true);
      held.forEach((h) => h.socket.destroy());
      await expect
        .poll(async () => (await fetch(`${peer.url}/auth/v1/health`, { headers: { apikey: server.anonKey } })).status, {
          timeout: 10_000,
        })
        .toBe(200);
    } finally {
      await peer.stop();
    }
  });
});

describe('realtime tokens', () => {
  it('closes a channel whose token ran out, and delivers nothing on it after', async () => {
    const owner = await signUp();
    // The same session's token, re-signed to expire in two seconds.
    const secret = readFileSync(join(server.dataDir, 'jwt-secret'), 'utf8').trim();
    const [header, body] = owner.token.split('.');
    const claims = JSON.parse(Buffer.from(body, 'base64url').toString()) as Record<string, unknown>;
    claims.exp = Math.floor(Date.now() / 1000) + 2;
    const unsigned = `${header}.${Buffer.from(JSON.stringify(claims)).toString('base64url')}`;
    const shortLived = `${unsigned}.${createHmac('sha256', secret).update(unsigned).digest('base64url')}`;
    const socket = await realtimeSocket(server.url, server.anonKey);
    expect((await socket.join('realtime:short', shortLived, owner.id)).status).toBe('ok');
    await new Promise((done) => setTimeout(done, 3000));
    await owner.client.from('contacts').insert({
      id: 'after-expiry',
      user_id: owner.id,
      name: 'x',
      created_at: new Date().toISOString(),
      updated_at: new Date().toISOString(),
    });
    socket.ws.send(JSON.stringify([null, 'hb', 'phoenix', 'heartbeat', {}]));
    await expect.poll(() => socket.frames.some((f) => f[3] === 'phx_close'), { timeout: 10_000 }).toBe(true);
    await new Promise((done) => setTimeout(done, 500));
    expect(socket.changes()).toEqual([]);
    socket.ws.close();
  });
});
