// ai-assist in both forms — tenvra-server through supabase-js, and the edge function's handler
// with the real auth and allowance of a tenvra-server — against a fake chat-completions endpoint
// on loopback. Both must build the same prompts from the shared file and keep the same contract.
import { createServer, type Server } from 'node:http';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { SupabaseClient } from '@supabase/supabase-js';
import { goodPassword, newEmail, startServer, type TestServer } from './serverHarness';
import { handleAiAssist, type PromptBook } from '../supabase/functions/ai-assist/handler';

const book = JSON.parse(
  readFileSync(resolve(__dirname, '../supabase/functions/_shared/ai-prompts.json'), 'utf8'),
) as PromptBook & { tasks: Record<string, { system: string; user: string }> };

const modelName = 'tenvra-test-model';
const modelKey = 'sk-test-not-a-real-key';
const dailyLimit = 3;

// --- the fake model -------------------------------------------------------------------------
interface Received {
  authorization?: string;
  body: { model: string; messages: { role: string; content: string }[] };
}
let received: Received[] = [];
type Answer = { status: number; text: string };
const completion = (content: string): Answer => ({
  status: 200,
  text: JSON.stringify({ choices: [{ index: 0, message: { role: 'assistant', content } }] }),
});
let answerNext: ((task: string) => Answer) | null = null;
const goodAnswers: Record<string, unknown> = {
  reconnect: { text: '好久不见，最近在杭州还好吗？' },
  summary: { text: '合作多年的老朋友，三个月没联系了。' },
  classify: { industry: '金融', tags: ['投资', '并购'], confidence: 0.9 },
  weekly: { picks: [{ name: '王芳', reason: '快过生日了', opener: '生日快乐！', extra: 1 }] },
};

let model: Server;
let modelUrl = '';
async function startModel(): Promise<void> {
  model = createServer((req, res) => {
    let raw = '';
    req.on('data', (chunk: Buffer) => (raw += chunk.toString()));
    req.on('end', () => {
      const body = JSON.parse(raw) as Received['body'];
      received.push({ authorization: req.headers.authorization, body });
      const task = Object.keys(book.tasks).find((t) => book.tasks[t].system === body.messages[0]?.content) ?? '?';
      const answer = answerNext ? answerNext(task) : completion(JSON.stringify(goodAnswers[task]));
      if (answer.status === 0) return void req.socket.destroy(); // hangs up without an answer
      res.writeHead(answer.status, { 'Content-Type': 'application/json' }).end(answer.text);
    });
  });
  await new Promise<void>((done) => model.listen(0, '127.0.0.1', done));
  const address = model.address();
  modelUrl = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}/v1/chat/completions`;
}

// --- the two forms ----------------------------------------------------------------------------
interface Caller {
  token: string;
  client: SupabaseClient;
}
interface Reply {
  status: number;
  data: unknown;
}
interface Form {
  name: string;
  ask(who: Caller | null, body: object): Promise<Reply>;
}

let server: TestServer;
async function signedIn(on: TestServer = server): Promise<Caller> {
  const client = on.client();
  const { data, error } = await client.auth.signUp({ email: newEmail(), password: goodPassword });
  if (error || !data.session) throw new Error(`sign-up failed: ${error?.message}`);
  return { token: data.session.access_token, client };
}

async function viaServer(on: TestServer, who: Caller | null, body: object): Promise<Reply> {
  const { data, error } = await (who?.client ?? on.client()).functions.invoke('ai-assist', { body });
  if (!error) return { status: 200, data };
  const response = (error as { context?: Response }).context;
  return { status: response?.status ?? 0, data: await response?.json() };
}

function viaEdge(settings: { endpoint?: string; model?: string }): Form['ask'] {
  return async (who, body) => {
    const req = new Request('http://edge.test/functions/v1/ai-assist', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', ...(who ? { Authorization: `Bearer ${who.token}` } : {}) },
      body: JSON.stringify(body),
    });
    const res = await handleAiAssist(req, {
      settings: { key: modelKey, dailyLimit, ...settings },
      prompts: book,
      async userId(authorization) {
        const token = /^Bearer (.+)$/.exec(authorization ?? '')?.[1];
        if (!token) return null;
        const { data } = await server.client().auth.getUser(token);
        return data.user?.id ?? null;
      },
      async takeCall(userId, limit) {
        const id = userId.replace(/[^0-9a-f-]/g, '');
        return server.sql(`select public.tenvra_take_ai_call('${id}', ${limit})`) === 't';
      },
      fetch,
    });
    return { status: res.status, data: await res.json() };
  };
}

const forms: Form[] = [
  { name: 'tenvra-server', ask: (who, body) => viaServer(server, who, body) },
  { name: 'edge function', ask: (who, body) => viaEdge({ endpoint: modelUrl, model: modelName })(who, body) },
];

beforeAll(async () => {
  await startModel();
  server = await startServer({
    env: {
      TENVRA_AI_ENDPOINT: modelUrl,
      TENVRA_AI_KEY: modelKey,
      TENVRA_AI_MODEL: modelName,
      TENVRA_AI_DAILY_LIMIT: String(dailyLimit),
    },
  });
});
afterAll(async () => {
  await server?.stop();
  await new Promise((done) => model?.close(done));
});
beforeEach(() => {
  received = [];
  answerNext = null;
});

// --- requests -----------------------------------------------------------------------------
const clientDate = '2025-03-07';
const contact = {
  name: '李雷',
  role: '投资经理',
  company: '远山资本',
  industry: null,
  city: '杭州',
  notes: '喜欢登山 $& {input}',
  preferences: '咖啡',
  resource_tags: '投资',
  strength: 72,
  last_contact_at: '2024-12-01T08:00:00.000Z',
  birthday: '1990-03-20',
};
// What the client may hold but must never reach the model.
const contactWithPrivateFields = { ...contact, phone: '13800000000', email: 'li@example.test', category_id: 'c1' };

function userMessage(task: string, input: object): string {
  return book.tasks[task].user.split('{clientDate}').join(clientDate).split('{input}').join(JSON.stringify(input));
}

const taskCases = [
  {
    task: 'reconnect',
    body: { task: 'reconnect', clientDate, contact: contactWithPrivateFields },
    input: { contact },
    reply: { text: '好久不见，最近在杭州还好吗？' },
  },
  {
    task: 'summary',
    body: { task: 'summary', clientDate, contact: { name: '韩梅梅' } },
    input: { contact: { ...Object.fromEntries(book.contactFields.map((f) => [f, null])), name: '韩梅梅' } },
    reply: { text: '合作多年的老朋友，三个月没联系了。' },
  },
  {
    task: 'classify',
    body: { task: 'classify', clientDate, name: '张伟', role: '合伙人' },
    input: { name: '张伟', role: '合伙人' },
    reply: { industry: '金融', tags: ['投资', '并购'] },
  },
  {
    task: 'weekly',
    body: { task: 'weekly', clientDate, contacts: [contactWithPrivateFields, { ...contact, name: '王芳' }] },
    input: { contacts: [contact, { ...contact, name: '王芳' }] },
    reply: { picks: [{ name: '王芳', reason: '快过生日了', opener: '生日快乐！' }] },
  },
];

describe.each(forms)('ai-assist ($name)', (form) => {
  it('answers every task with its reply fields, sending the shared prompts, model name and key', async () => {
    for (const c of taskCases) {
      received = [];
      const reply = await form.ask(await signedIn(), c.body);
      expect({ task: c.task, ...reply }).toEqual({ task: c.task, status: 200, data: c.reply });
      expect(received).toHaveLength(1);
      const sent = received[0];
      expect(sent.authorization).toBe(`Bearer ${modelKey}`);
      expect(sent.body.model).toBe(modelName);
      expect(sent.body.messages).toEqual([
        { role: 'system', content: book.tasks[c.task].system },
        { role: 'user', content: userMessage(c.task, c.input) },
      ]);
      expect(sent.body.messages[1].content).not.toContain('13800000000');
    }
  });

  it('refuses a signed-out caller with 401 without calling the model', async () => {
    const reply = await form.ask(null, taskCases[0].body);
    expect(reply.status).toBe(401);
    expect(received).toHaveLength(0);
  });

  it("answers 429 once the day's allowance is used, for that user only", async () => {
    const heavy = await signedIn();
    for (let i = 0; i < dailyLimit; i++) expect((await form.ask(heavy, taskCases[2].body)).status).toBe(200);
    const over = await form.ask(heavy, taskCases[2].body);
    expect(over).toEqual({ status: 429, data: { error: "today's AI allowance is used up" } });
    expect(received).toHaveLength(dailyLimit);
    expect((await form.ask(await signedIn(), taskCases[2].body)).status).toBe(200);
  });

  it('turns a model answer it cannot use into an error reply and keeps serving', async () => {
    const answers: [string, Answer, number][] = [
      ['reply not JSON', completion('好的，这是问候：你好！'), 502],
      ['reply lacks a field', completion('{"industry": "金融"}'), 502],
      ['tags not a list', completion('{"industry": "金融", "tags": "投资"}'), 502],
      ['not a chat completion', { status: 200, text: '<html>gateway</html>' }, 502],
      ['model refuses', { status: 500, text: '{"error": "overloaded"}' }, 502],
      ['model hangs up', { status: 0, text: '' }, 502],
    ];
    for (const [name, answer, status] of answers) {
      answerNext = () => answer;
      const reply = await form.ask(await signedIn(), taskCases[2].body);
      expect({ name, status: reply.status, hasError: typeof (reply.data as { error?: unknown }).error }).toEqual({
        name,
        status,
        hasError: 'string',
      });
    }
    answerNext = () => completion('```json\n{"industry": "教育", "tags": []}\n```');
    expect(await form.ask(await signedIn(), taskCases[2].body)).toEqual({
      status: 200,
      data: { industry: '教育', tags: [] },
    });
  });

  it('refuses malformed requests with 400 and a clear message, spending nothing', async () => {
    const who = await signedIn();
    const bad: [object, RegExp][] = [
      [{ task: 'poem', clientDate }, /task must be one of/],
      [{ task: 'classify', name: '张伟' }, /clientDate/],
      [{ task: 'classify', clientDate: '7/3/2025', name: '张伟' }, /clientDate/],
      [{ task: 'classify', clientDate, company: '远山资本' }, /name must be a non-empty text/],
      [{ task: 'classify', clientDate, name: 42 }, /name must be a text/],
      [{ task: 'summary', clientDate }, /contact must be a contact object/],
      [{ task: 'summary', clientDate, contact: { ...contact, strength: '72' } }, /contact\.strength must be a number/],
      [{ task: 'weekly', clientDate, contacts: Array(41).fill(contact) }, /at most 40 contacts/],
      [{ task: 'weekly', clientDate, contacts: [contact, 'x'] }, /contacts\[1\] must be an object/],
    ];
    for (const [body, message] of bad) {
      const reply = await form.ask(who, body);
      expect(reply.status, JSON.stringify(body).slice(0, 80)).toBe(400);
      expect((reply.data as { error: string }).error).toMatch(message);
    }
    expect(await form.ask(who, { task: 'weekly', clientDate, contacts: [] })).toEqual({
      status: 200,
      data: { picks: [] },
    });
    expect(received).toHaveLength(0);
    expect(
      server.sql(
        `select count(*) from public.ai_usage where user_id = '${(await who.client.auth.getUser()).data.user?.id}'`,
      ),
    ).toBe('0');
  });
});

describe('ai-assist without a model configured', () => {
  let bare: TestServer;
  beforeAll(async () => {
    bare = await startServer({ env: { TENVRA_AI_ENDPOINT: '', TENVRA_AI_MODEL: '' } });
  });
  afterAll(async () => {
    await bare?.stop();
  });

  it.each([
    ['tenvra-server', async () => viaServer(bare, await signedIn(bare), taskCases[0].body)],
    ['edge function', async () => viaEdge({})(await signedIn(), taskCases[0].body)],
  ])('%s answers 503 with the settings to make', async (_name, ask) => {
    const reply = await ask();
    expect(reply.status).toBe(503);
    expect((reply.data as { error: string }).error).toMatch(/no AI model is configured.*TENVRA_AI_ENDPOINT/);
  });
});
