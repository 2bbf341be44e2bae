// The interface's AI client, through its own backend client, against tenvra-server's ai-assist
// with a small fake model on loopback: the outcomes the views turn into their texts.
import { createServer, type Server } from 'node:http';
import WebSocket from 'ws';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { createSupabaseBackend } from '../../data/supabaseBackend';
import { createSessionStorage } from '../../data/sessionStorage';
import { AiClient } from '../../insights/aiClient';
import { goodPassword, newEmail, startServer, type TestServer } from './serverHarness';

let model: Server;
let server: TestServer;
let modelCalls = 0;

beforeAll(async () => {
  model = createServer((req, res) => {
    req.resume();
    req.on('end', () => {
      modelCalls += 1;
      const content = JSON.stringify({ text: '  好久不见，最近怎么样？ ' });
      res
        .writeHead(200, { 'Content-Type': 'application/json' })
        .end(JSON.stringify({ choices: [{ message: { role: 'assistant', content } }] }));
    });
  });
  await new Promise<void>((done) => model.listen(0, '127.0.0.1', done));
  const address = model.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  server = await startServer({
    env: {
      TENVRA_AI_ENDPOINT: `http://127.0.0.1:${port}/v1/chat/completions`,
      TENVRA_AI_MODEL: 'fake',
      TENVRA_AI_DAILY_LIMIT: '1',
    },
  });
});
afterAll(async () => {
  await server?.stop();
  model?.close();
});

it('is unauth without a session and sends nothing; answers once signed in; then hits the daily limit', async () => {
  const backend = createSupabaseBackend(
    { url: server.url, key: server.anonKey },
    {
      storage: createSessionStorage(undefined),
      realtime: { transport: WebSocket },
    },
  );
  const ai = new AiClient(backend);
  const contact = {
    name: '张三',
    role: null,
    company: null,
    industry: null,
    city: null,
    notes: null,
    preferences: null,
    resource_tags: null,
    strength: 60,
    last_contact_at: null,
    birthday: null,
  };
  expect(await ai.reconnect(contact)).toEqual({ ok: false, reason: 'unauth' });
  expect(modelCalls).toBe(0);

  expect((await backend.signUp(newEmail(), goodPassword)).error).toBeNull();
  const first = await ai.reconnect(contact);
  expect(first).toMatchObject({ ok: true, data: { text: expect.stringContaining('好久不见') } });
  expect(await ai.summary(contact)).toEqual({ ok: false, reason: 'rate_limit' });
  expect(modelCalls).toBe(1);
});
