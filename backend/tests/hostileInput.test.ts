// Malformed and hostile requests against the running server, over raw sockets where a client
// library would refuse to send them: each gets a 4xx with a clear message, the data is untouched
// and the server keeps answering.
import { connect } from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import WebSocket from 'ws';
import { goodPassword, newEmail, startServer, type TestServer } from './serverHarness';

let server: TestServer;
let token = '';
let userId = '';

beforeAll(async () => {
  server = await startServer();
  const { data, error } = await server.client().auth.signUp({ email: newEmail(), password: goodPassword });
  if (error || !data.session || !data.user) throw new Error(`sign-up failed: ${error?.message}`);
  token = data.session.access_token;
  userId = data.user.id;
  const seeded = await rest('POST', 'contacts', JSON.stringify({ id: 'c-keep', user_id: userId, name: 'Kept' }));
  expect(seeded.status).toBe(201);
});
afterAll(async () => {
  await server?.stop();
});

interface Reply {
  status: number;
  message: string;
}

/** Sends bytes as they are and reads the reply up to the server's close. */
function raw(request: string): Promise<Reply> {
  const { port } = new URL(server.url);
  return new Promise((done, fail) => {
    const socket = connect(Number(port), '127.0.0.1');
    let text = '';
    socket.setTimeout(10_000, () => socket.destroy(new Error('no reply within 10 s')));
    socket.on('data', (chunk) => {
      text += chunk.toString('latin1');
    });
    socket.on('error', fail);
    socket.on('close', () => {
      const status = Number(/^HTTP\/1\.1 (\d{3})/.exec(text)?.[1] ?? 0);
      const body = text.slice(text.indexOf('\r\n\r\n') + 4);
      done({ status, message: messageOf(body) });
    });
    socket.write(request, 'latin1');
  });
}

function messageOf(body: string): string {
  try {
    const parsed = JSON.parse(body) as { message?: string };
    return parsed.message ?? body;
  } catch {
    return body;
  }
}

async function rest(method: string, pathAndQuery: string, body?: string): Promise<Reply> {
  const res = await fetch(`${server.url}/rest/v1/${pathAndQuery}`, {
    method,
    headers: { apikey: server.anonKey, Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body,
  });
  return { status: res.status, message: messageOf(await res.text()) };
}

async function expectStillServing(): Promise<void> {
  const res = await fetch(`${server.url}/rest/v1/contacts?select=id,name&id=eq.c-keep`, {
    headers: { apikey: server.anonKey, Authorization: `Bearer ${token}` },
  });
  expect(res.status).toBe(200);
  expect(await res.json()).toEqual([{ id: 'c-keep', name: 'Kept' }]);
}

describe('hostile input', () => {
  it('answers malformed HTTP with 4xx and a reason', async () => {
    const head = 'POST /rest/v1/contacts HTTP/1.1\r\nHost: x\r\nConnection: close\r\n';
    const cases: [string, string, number, string][] = [
      ['garbage request line', 'GARBAGE\r\n\r\n', 400, 'malformed request'],
      ['header line without a colon', 'GET / HTTP/1.1\r\nHost x\r\n\r\n', 400, 'malformed request'],
      [
        'huge header',
        `GET /rest/v1/contacts HTTP/1.1\r\nHost: x\r\nX-Big: ${'a'.repeat(40_000)}\r\n\r\n`,
        431,
        'headers too large',
      ],
      ['body over the limit', `${head}Content-Length: 100000000\r\n\r\n[`, 413, 'request body too large'],
      ['broken chunked body', `${head}Transfer-Encoding: chunked\r\n\r\nzz\r\n`, 400, 'malformed request'],
    ];
    for (const [name, request, status, message] of cases) {
      const reply = await raw(request);
      expect({ name, ...reply, message: reply.message.includes(message) }).toEqual({ name, status, message: true });
    }
    await expectStillServing();
  });

  it('refuses bad table requests with PostgREST-shaped errors and runs no injected SQL', async () => {
    const drop = encodeURIComponent('"; drop table public.contacts; --');
    const cases: [string, string, string, string | undefined, number, string][] = [
      ['broken JSON', 'POST', 'contacts', '{"id":', 400, 'Empty or invalid json'],
      ['JSON of the wrong shape', 'POST', 'contacts', '[1,2]', 400, 'Empty or invalid json'],
      ['bad percent escape', 'GET', 'contacts?name=eq.%zz', undefined, 400, 'malformed percent-encoding'],
      ['cut percent escape', 'GET', 'contacts?name=eq.%4', undefined, 400, 'malformed percent-encoding'],
      ['unknown table', 'GET', 'secrets', undefined, 404, "Could not find the table 'public.secrets'"],
      ['unknown column', 'GET', 'contacts?secret=eq.1', undefined, 400, "Could not find the 'secret' column"],
      ['unknown body key', 'POST', 'contacts', '{"id":"c1","secret":1}', 400, "Could not find the 'secret' column"],
      ['SQL as select', 'GET', `contacts?select=id${drop}`, undefined, 400, 'invalid select column'],
      ['SQL as filter column', 'GET', `contacts?id${drop}=eq.1`, undefined, 400, 'invalid column name'],
      ['SQL as order', 'GET', `contacts?order=id${drop}`, undefined, 400, 'invalid order'],
      [
        'SQL as on_conflict',
        'POST',
        `contacts?on_conflict=id${drop}`,
        '{"id":"c1"}',
        400,
        'invalid on_conflict column',
      ],
      ['SQL as body key', 'POST', 'contacts', `{"name\\"; drop table public.contacts; --":"x"}`, 400, 'column'],
      ['unknown operator', 'GET', 'contacts?name=like.a*', undefined, 400, 'unknown operator "like"'],
      ['negative limit', 'GET', 'contacts?limit=-1', undefined, 400, 'invalid limit'],
      ['unterminated in list', 'GET', 'contacts?id=in.("a)', undefined, 400, 'unterminated quote'],
    ];
    for (const [name, method, path, body, status, message] of cases) {
      const reply = await rest(method, path, body);
      expect({
        name,
        status: reply.status,
        message: reply.message.includes(message) ? message : reply.message,
      }).toEqual({
        name,
        status,
        message,
      });
    }
    // Values are bound: SQL in a value matches nothing and changes nothing.
    expect(await rest('GET', `contacts?name=eq.${drop}`)).toEqual({ status: 200, message: '[]' });
    expect((await rest('PATCH', `contacts?id=eq.${drop}`, '{"name":"x"}')).status).toBe(204);
    const quoteless = encodeURIComponent("x'); drop table public.contacts; --");
    expect((await rest('DELETE', `contacts?id=in.(${quoteless},c-nothing)`)).status).toBe(204);
    await expectStillServing();
  });

  it('survives a deeply nested JSON body', async () => {
    const depth = 200_000;
    const reply = await rest('POST', 'contacts', `{"id":"c-deep","notes":${'['.repeat(depth)}${']'.repeat(depth)}}`);
    expect(reply.status).toBeGreaterThanOrEqual(400);
    expect(reply.status).toBeLessThan(500);
    await expectStillServing();
  });

  it('answers malformed realtime frames and keeps the socket and the server alive', async () => {
    const ws = new WebSocket(
      `${server.url.replace('http', 'ws')}/realtime/v1/websocket?apikey=${server.anonKey}&vsn=2.0.0`,
    );
    const frames: unknown[][] = [];
    ws.on('message', (data) => frames.push(JSON.parse(String(data)) as unknown[]));
    await new Promise((done, fail) => {
      ws.once('open', done);
      ws.once('error', fail);
    });
    const join = (ref: string, change: unknown) =>
      JSON.stringify([
        ref,
        ref,
        `realtime:t${ref}`,
        'phx_join',
        { config: { postgres_changes: [change] }, access_token: token },
      ]);
    const sent = [
      'not json',
      '{"topic":"x"}',
      '[1,2,3]',
      join('1', { event: 5, schema: 'public', table: 'contacts' }),
      join('2', { event: '*', schema: 'public', table: ['contacts'] }),
      join('3', { event: '*', schema: 'public', table: 'contacts', filter: 'user_id=like.x' }),
      JSON.stringify(['4', '4', 'realtime:t4', 'phx_join', { config: { postgres_changes: 'all' } }]),
      JSON.stringify([null, '9', 'phoenix', 'heartbeat', {}]),
    ];
    for (const frame of sent) ws.send(frame);
    ws.send(Buffer.from([0xff, 0x00, 0x01]), { binary: true });
    ws.send(JSON.stringify([null, '10', 'phoenix', 'heartbeat', {}]));
    await expect.poll(() => frames.filter((f) => f[1] === '10').length, { timeout: 10_000 }).toBe(1);
    const replies = Object.fromEntries(frames.map((f) => [f[1], f[4]]));
    for (const ref of ['1', '2', '3', '4'])
      expect(replies[ref]).toMatchObject({ status: 'error', response: { reason: expect.any(String) } });
    expect(replies['9']).toEqual({ status: 'ok', response: {} });
    ws.close();
    await expectStillServing();
  });
});
