// clientDate must follow the local calendar: run this file in a zone ahead of UTC.
process.env.TZ = 'Asia/Shanghai';

import { describe, expect, it, test } from 'vitest';
import { BackendError } from '../data/backend';
import type { Contact } from '../data/records';
import { contact as makeContact } from '../test/fixtures';
import { AiClient, aiClient, clientDate, replyPicks, type AiBackend } from './aiClient';

interface Call {
  name: string;
  body: Record<string, unknown>;
}

function fakeBackend(opts: { session?: unknown; reply?: unknown; failure?: unknown } = {}) {
  const calls: Call[] = [];
  const backend: AiBackend = {
    getSession: async () => ('session' in opts ? opts.session : { user: { id: 'u1' } }),
    invokeFunction: async (name, body) => {
      calls.push({ name, body });
      if (opts.failure !== undefined) throw opts.failure;
      return opts.reply ?? {};
    },
  };
  return { calls, backend };
}

// 00:10 on 7 March in Shanghai, still 6 March in UTC.
const justAfterMidnight = new Date('2025-03-06T16:10:00.000Z');

/** A contact with every field filled in. */
function contact(over: Partial<Contact> = {}): Contact {
  return makeContact({
    id: 'id-1',
    user_id: 'u1',
    name: '李雷',
    role: '产品经理',
    company: '星河科技',
    industry: '互联网',
    city: '杭州',
    phone: '13800000000',
    email: 'li@example.com',
    notes: '爱喝茶',
    resource_tags: '投资,AI',
    met_at: '2019 年会',
    birthday: '1990-05-01',
    preferences: '不吃辣',
    strength: 82,
    last_contact_at: '2025-01-02T03:04:05.000Z',
    interaction_count: 7,
    category_id: 'cat-1',
    ...over,
  });
}

const digestKeys = [
  'name',
  'role',
  'company',
  'industry',
  'city',
  'notes',
  'preferences',
  'resource_tags',
  'strength',
  'last_contact_at',
  'birthday',
];

const operations: [string, (ai: AiClient) => Promise<unknown>][] = [
  ['reconnect', (ai) => ai.reconnect(contact())],
  ['summary', (ai) => ai.summary(contact())],
  ['classify', (ai) => ai.classify('李雷')],
  ['weekly', (ai) => ai.weekly([contact()])],
];

describe('clientDate', () => {
  it('uses the local calendar just after local midnight', () => {
    expect(clientDate(justAfterMidnight)).toBe('2025-03-07');
  });
});

describe('AiClient failures', () => {
  test.each(operations)('%s without a session reports unauth and sends nothing', async (_, run) => {
    const { calls, backend } = fakeBackend({ session: null });
    expect(await run(new AiClient(backend))).toEqual({ ok: false, reason: 'unauth' });
    expect(calls).toHaveLength(0);
  });

  test.each([
    ['429', new BackendError('quota', 429), 'rate_limit'],
    ['401', new BackendError('expired', 401), 'unauth'],
    ['403', new BackendError('forbidden', 403), 'error'],
    ['500', new BackendError('boom', 500), 'error'],
    ['a lost connection', new TypeError('Failed to fetch'), 'error'],
    ['a thrown non-error', 'nope', 'error'],
  ])('maps %s to %s', async (_, failure, reason) => {
    const { backend } = fakeBackend({ failure });
    expect(await new AiClient(backend).summary(contact())).toEqual({ ok: false, reason });
  });

  it('reports error without sending when the session cannot be read', async () => {
    const { calls, backend } = fakeBackend();
    backend.getSession = () => Promise.reject(new Error('keychain locked'));
    expect(await new AiClient(backend).reconnect(contact())).toEqual({ ok: false, reason: 'error' });
    expect(calls).toHaveLength(0);
  });

  it('the shared client reports unauth when no backend is configured', async () => {
    expect(await aiClient.weekly([contact()])).toEqual({ ok: false, reason: 'unauth' });
  });
});

describe('AiClient request bodies', () => {
  const run = async (send: (ai: AiClient) => Promise<unknown>, reply: unknown = { text: 'hi' }) => {
    const { calls, backend } = fakeBackend({ reply });
    const result = await send(new AiClient(backend, () => justAfterMidnight));
    expect(calls).toHaveLength(1);
    expect(calls[0].name).toBe('ai-assist');
    return { body: calls[0].body, result };
  };

  test.each(['reconnect', 'summary'] as const)(
    '%s sends the eleven digest fields in order and nothing private',
    async (task) => {
      const { body, result } = await run((ai) => ai[task](contact()));
      expect(result).toEqual({ ok: true, data: { text: 'hi' } });
      expect(Object.keys(body)).toEqual(['task', 'clientDate', 'contact']);
      expect(body).toMatchObject({ task, clientDate: '2025-03-07' });
      expect(Object.keys(body.contact as object)).toEqual(digestKeys);
      expect(body.contact).toMatchObject({ name: '李雷', strength: 82, birthday: '1990-05-01' });
      const sent = JSON.stringify(body);
      for (const secret of ['13800000000', 'li@example.com', '2019 年会', 'cat-1', 'id-1'])
        expect(sent).not.toContain(secret);
    },
  );

  it('sends missing digest fields as null', async () => {
    const sparse = { ...contact(), city: undefined } as unknown as Contact;
    const { body } = await run((ai) => ai.reconnect(sparse));
    expect((body.contact as Record<string, unknown>).city).toBeNull();
  });

  test.each([
    ['only a name', [undefined, undefined], { task: 'classify', clientDate: '2025-03-07', name: '韩梅梅' }],
    ['empty company and role', ['', ''], { task: 'classify', clientDate: '2025-03-07', name: '韩梅梅' }],
    [
      'company and role',
      ['蓝鲸', '律师'],
      { task: 'classify', clientDate: '2025-03-07', name: '韩梅梅', company: '蓝鲸', role: '律师' },
    ],
  ])('classify with %s', async (_, [company, role], expected) => {
    const { body } = await run((ai) => ai.classify('韩梅梅', company, role));
    expect(body).toStrictEqual(expected);
  });

  it('weekly sends the 40 strongest of 55, strongest first, ties in list order', async () => {
    const list = Array.from({ length: 55 }, (_, i) => contact({ name: `p${i}`, strength: i % 11 === 0 ? 100 : i }));
    const { body } = await run((ai) => ai.weekly(list));
    const sent = body.contacts as { name: string; strength: number }[];
    expect(sent).toHaveLength(40);
    expect(sent.slice(0, 6).map((d) => d.name)).toEqual(['p0', 'p11', 'p22', 'p33', 'p44', 'p54']);
    const strengths = sent.map((d) => d.strength);
    expect(strengths).toEqual([...strengths].sort((a, b) => b - a));
    expect(Object.keys(sent[0])).toEqual(digestKeys);
  });

  it('weekly with three contacts sends all three', async () => {
    const { body } = await run((ai) =>
      ai.weekly([contact({ name: 'a' }), contact({ name: 'b' }), contact({ name: 'c' })]),
    );
    expect(body.contacts).toHaveLength(3);
  });

  it('a payload cannot replace the task or the date', async () => {
    const { body } = await run((ai) => ai.request('summary', { task: 'weekly', clientDate: '1999-01-01', extra: 1 }));
    expect(body).toEqual({ task: 'summary', clientDate: '2025-03-07', extra: 1 });
  });

  it('passes a text reply through untouched', async () => {
    const { result } = await run((ai) => ai.reconnect(contact()), 'plain words');
    expect(result).toEqual({ ok: true, data: 'plain words' });
  });
});

describe('replyPicks', () => {
  test.each([
    ['a missing list', {}, 0],
    ['a text reply', 'oops', 0],
    ['five picks', { picks: Array.from({ length: 5 }, (_, i) => ({ name: `n${i}`, reason: 'r', opener: 'o' })) }, 3],
  ])('reads %s as %i picks', (_, data, count) => {
    expect(replyPicks(data)).toHaveLength(count);
  });

  it('turns malformed entries into empty texts', () => {
    expect(replyPicks({ picks: [null, { name: 3, reason: 'r' }] })).toEqual([
      { name: '', reason: '', opener: '' },
      { name: '', reason: 'r', opener: '' },
    ]);
  });
});
