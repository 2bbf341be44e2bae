// Hostile input per surface against the real server, each with its safe outcome: refused with a
// clear status, nothing served from outside, nothing forged in the log, and the server still
// answering. The cluster under it admits only its owner.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import WebSocket from 'ws';
import { goodPassword, newEmail, startServer, type TestServer } from './serverHarness';

let server: TestServer;
let webRoot = '';
let outside = '';
let token = '';
let userId = '';

beforeAll(async () => {
  webRoot = mkdtempSync(join(tmpdir(), 'tenvra-web-'));
  outside = mkdtempSync(join(tmpdir(), 'tenvra-outside-'));
  writeFileSync(join(outside, 'secret.html'), 'outside the web root');
  writeFileSync(join(webRoot, 'index.html'), '<p>app</p>');
  mkdirSync(join(webRoot, 'linked'));
  symlinkSync(join(outside, 'secret.html'), join(webRoot, 'linked', 'index.html'));
  mkdirSync(join(webRoot, 'plain'));
  writeFileSync(join(webRoot, 'plain', 'index.html'), '<p>plain</p>');
  server = await startServer({ env: { TENVRA_SERVER_DIST: webRoot } });
  const res = await fetch(`${server.url}/auth/v1/signup`, {
    method: 'POST',
    headers: { apikey: server.anonKey, 'content-type': 'application/json' },
    body: JSON.stringify({ email: newEmail(), password: goodPassword }),
  });
  const session = (await res.json()) as { access_token: string; user: { id: string } };
  token = session.access_token;
  userId = session.user.id;
});
afterAll(async () => {
  await server?.stop();
  rmSync(webRoot, { recursive: true, force: true });
  rmSync(outside, { recursive: true, force: true });
});

async function send(method: string, path: string, body?: string, bearer = token) {
  const res = await fetch(`${server.url}${path}`, {
    method,
    headers: { apikey: server.anonKey, authorization: `Bearer ${bearer}`, 'content-type': 'application/json' },
    body,
  });
  return { status: res.status, text: await res.text() };
}

async function expectStillServing(): Promise<void> {
  expect((await send('GET', '/rest/v1/contacts?select=id')).status).toBe(200);
}

const nested = (depth: number) => `${'['.repeat(depth)}${']'.repeat(depth)}`;

/** The status line of a raw request, read up to the server's close. */
function rawStatus(request: string): Promise<number> {
  const { port } = new URL(server.url);
  return new Promise((done, fail) => {
    const socket = connect(Number(port), '127.0.0.1');
    let text = '';
    socket.setTimeout(10_000, () => socket.destroy(new Error('no reply within 10 s')));
    socket.on('data', (chunk) => (text += chunk.toString('latin1')));
    socket.on('error', fail);
    socket.on('close', () => done(Number(/^HTTP\/1\.1 (\d{3})/.exec(text)?.[1] ?? 0)));
    socket.write(request, 'latin1');
  });
}

describe('hostile input per surface', () => {
  it('auth: oversized, deeply nested and forged input is refused', async () => {
    const respelled = token.slice(0, -1) + String.fromCharCode(token.charCodeAt(token.length - 1) ^ 1);
    const cases: [string, () => Promise<number>, number][] = [
      [
        'sign-in body over 8 KiB',
        async () =>
          (await send('POST', '/auth/v1/token?grant_type=password', JSON.stringify({ pad: 'x'.repeat(9000) }))).status,
        413,
      ],
      [
        'sign-in body announced at 40 MiB, never sent',
        () =>
          rawStatus(
            `POST /auth/v1/token?grant_type=password HTTP/1.1\r\nHost: x\r\napikey: ${server.anonKey}\r\nContent-Length: 41943040\r\n\r\n{`,
          ),
        413,
      ],
      ['sign-up nested 200 deep', async () => (await send('POST', '/auth/v1/signup', nested(200))).status, 400],
      [
        'token signature spelled another way',
        () => send('GET', '/rest/v1/contacts', undefined, respelled).then((r) => r.status),
        401,
      ],
    ];
    const seen = [];
    for (const [name, run] of cases) seen.push([name, await run()]);
    expect(seen).toEqual(cases.map(([name, , status]) => [name, status]));
    await expectStillServing();
  });

  it('table API: a body past the table limit or nested past the cap is refused, a real push is taken', async () => {
    // Refused from the request line and length alone, before any of the body is read.
    const announced = await rawStatus(
      `POST /rest/v1/contacts HTTP/1.1\r\nHost: x\r\napikey: ${server.anonKey}\r\nContent-Length: ${33 * 1024 * 1024}\r\n\r\n[`,
    );
    expect(announced).toBe(413);
    const deep = JSON.stringify([{ id: 'c-deep', user_id: userId }]).replace('"c-deep"', nested(130));
    expect((await send('POST', '/rest/v1/contacts', deep)).status).toBe(400);
    const rows = Array.from({ length: 500 }, (_, i) => ({ id: `c${i}`, user_id: userId, name: `Contact ${i}` }));
    expect((await send('POST', '/rest/v1/contacts', JSON.stringify(rows))).status).toBe(201);
    // The client's own text reaches the database: numbers and escapes as sent.
    const exact = await send('POST', '/rest/v1/contacts', `{"id":"c-exact","user_id":"${userId}","name":"a\\u00e9b"}`);
    expect(exact.status).toBe(201);
    expect(server.sql("select name from contacts where id = 'c-exact'")).toBe('aéb');
    await expectStillServing();
  });

  const realtimeSocket = async () => {
    const ws = new WebSocket(
      `${server.url.replace('http', 'ws')}/realtime/v1/websocket?apikey=${server.anonKey}&vsn=2.0.0`,
    );
    const replies: unknown[][] = [];
    ws.on('message', (data) => replies.push(JSON.parse(String(data)) as unknown[]));
    await new Promise((done, fail) => {
      ws.once('open', done);
      ws.once('error', fail);
    });
    return { ws, replies };
  };

  it('realtime: an access_token nested 30 000 deep (inside the message limit) neither crashes the server nor is taken', async () => {
    const { ws, replies } = await realtimeSocket();
    ws.send(
      JSON.stringify(['1', '1', 'realtime:t', 'phx_join', { config: { postgres_changes: [] }, access_token: token }]),
    );
    const depth = 30_000;
    ws.send(`["1",null,"realtime:t","access_token",{"access_token":${nested(depth)}}]`);
    ws.send(`["1","2","realtime:t","phx_join",{"access_token":${nested(depth)}}]`);
    ws.send(JSON.stringify([null, '3', 'phoenix', 'heartbeat', {}]));
    await expect.poll(() => replies.filter((f) => f[1] === '3').length, { timeout: 10_000 }).toBe(1);
    expect(replies.filter((f) => f[1] === '2')).toEqual([]);
    ws.close();
    await expectStillServing();
  });

  it('realtime: a 400 KB frame nested 200 000 deep ends that connection only', async () => {
    const { ws } = await realtimeSocket();
    const closed = new Promise<number>((done) => ws.once('close', done));
    ws.send(`["1","2","realtime:t","phx_join",{"access_token":${nested(200_000)}}]`);
    expect(await closed).toBeGreaterThan(1000);
    await expectStillServing();
  });

  it('static files: a symlinked index.html in a subfolder is not served from outside the root', async () => {
    const linked = await fetch(`${server.url}/linked/`);
    expect({ status: linked.status, leaked: (await linked.text()).includes('outside the web root') }).toEqual({
      status: 404,
      leaked: false,
    });
    const plain = await fetch(`${server.url}/plain/`);
    expect(await plain.text()).toBe('<p>plain</p>');
  });

  it('functions: ai-assist refuses oversized and deeply nested bodies', async () => {
    const over = await send('POST', '/functions/v1/ai-assist', JSON.stringify({ pad: 'x'.repeat(300 * 1024) }));
    expect(over.status).toBe(413);
    const deep = await send('POST', '/functions/v1/ai-assist', `{"task":${nested(200)}}`);
    expect(deep.status).toBeGreaterThanOrEqual(400);
    expect(deep.status).toBeLessThan(500);
    await expectStillServing();
  });

  it('the log escapes control characters of a decoded path, so no line can be forged', async () => {
    await fetch(`${server.url}/nowhere%0d%0aGET%20/forged%20200%200ms%20127.0.0.1.js`);
    await expect.poll(() => server.log().includes('/nowhere\\x0d\\x0aGET /forged'), { timeout: 5000 }).toBe(true);
    expect(server.log()).not.toMatch(/^GET \/forged/m);
  });
});

describe('the private cluster', () => {
  it('admits only its owner: no trust line, a 0700 socket folder, other accounts refused', () => {
    const hba = readFileSync(join(server.dataDir, 'pg', 'pg_hba.conf'), 'utf8');
    expect(hba.split('\n').filter((l) => !l.startsWith('#') && /\btrust\b/.test(l))).toEqual([]);
    expect(statSync(join(server.dataDir, 'pg-socket')).mode & 0o777).toBe(0o700);
    expect(server.sql('select current_user')).toBe('postgres');
    if (process.getuid?.() === 0) {
      const other = spawnSync(
        'runuser',
        [
          '-u',
          'nobody',
          '--',
          'psql',
          '-h',
          join(server.dataDir, 'pg-socket'),
          '-U',
          'postgres',
          '-d',
          'tenvra',
          '-c',
          'select 1',
        ],
        { encoding: 'utf8' },
      );
      expect(other.status).not.toBe(0);
    }
    // Even with the socket reachable, peer authentication maps no other account to a role.
    expect(() =>
      execFileSync('psql', ['-h', join(server.dataDir, 'pg-socket'), '-U', 'anon', '-d', 'tenvra', '-c', 'select 1'], {
        stdio: 'pipe',
      }),
    ).toThrow();
  });
});
