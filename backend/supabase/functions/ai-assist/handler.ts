// The ai-assist contract on web-standard Request/Response only, so the edge function's entry
// stays a few lines and this part runs anywhere (tenvra-server answers the same way in C++).

export type Shape = 'string' | Shape[] | { [key: string]: Shape };
type RequestKind = 'text' | 'text?' | 'contact' | 'contacts';
interface TaskPrompt {
  request: Record<string, RequestKind>;
  system: string;
  user: string;
  temperature?: number;
  reply: Shape;
}
export interface PromptBook {
  contactFields: string[];
  maxContacts?: number;
  tasks: Record<string, TaskPrompt>;
}

export interface AiSettings {
  endpoint?: string;
  key?: string;
  model?: string;
  dailyLimit: number;
}

export interface AiDeps {
  settings: AiSettings;
  prompts: PromptBook;
  /** The signed-in user's id for the request's Authorization header, or null. */
  userId(authorization: string | null): Promise<string | null>;
  /** Counts one call against today's allowance; false when it is used up. */
  takeCall(userId: string, limit: number): Promise<boolean>;
  fetch: typeof fetch;
}

const maxBodyBytes = 256 * 1024;
const modelTimeoutMs = 120_000;
type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
type JsonObject = { [key: string]: Json };

export const corsHeaders = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Headers': 'authorization, x-client-info, apikey, content-type',
  'Access-Control-Allow-Methods': 'POST, OPTIONS',
};

function reply(status: number, body: Json): Response {
  return new Response(JSON.stringify(body), {
    status,
    headers: { ...corsHeaders, 'Content-Type': 'application/json; charset=utf-8' },
  });
}
const failure = (status: number, message: string) => reply(status, { error: message });

const isObject = (v: unknown): v is JsonObject => typeof v === 'object' && v !== null && !Array.isArray(v);

/** One contact as the model sees it: the digest fields in order, a missing one as null, nothing else. */
function digest(fields: string[], contact: Json | undefined, where: string): JsonObject | string {
  if (!isObject(contact)) return `${where} must be an object`;
  const out: JsonObject = {};
  for (const name of fields) {
    const value = contact[name];
    if (value === undefined || value === null) {
      out[name] = null;
      continue;
    }
    const numeric = name === 'strength';
    if (numeric ? typeof value !== 'number' : typeof value !== 'string')
      return `${where}.${name} must be ${numeric ? 'a number' : 'a text'} or null`;
    out[name] = value;
  }
  return out;
}

interface ChatRequest {
  task: string;
  system: string;
  user: string;
  temperature: number;
  answerWithoutModel?: Json;
}

function emptyOf(shape: Shape): Json {
  if (typeof shape === 'string') return '';
  if (Array.isArray(shape)) return [];
  return Object.fromEntries(Object.entries(shape).map(([k, s]) => [k, emptyOf(s)]));
}

export function buildChat(book: PromptBook, body: Json): ChatRequest | string {
  if (!isObject(body)) return 'the request body must be a JSON object';
  const task = body.task;
  if (typeof task !== 'string' || !Object.hasOwn(book.tasks, task))
    return 'task must be one of reconnect, summary, classify, weekly';
  const clientDate = body.clientDate;
  if (typeof clientDate !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(clientDate))
    return 'clientDate must be a date like 2025-03-07';
  const spec = book.tasks[task];
  const maxContacts = book.maxContacts ?? 40;
  const input: JsonObject = {};
  let nothingToAsk = false;
  for (const [key, kind] of Object.entries(spec.request)) {
    const value = body[key];
    const absent = value === undefined || value === null;
    if (kind === 'text' || kind === 'text?') {
      if (absent || value === '') {
        if (kind === 'text') return `${key} must be a non-empty text`;
        continue;
      }
      if (typeof value !== 'string') return `${key} must be a text`;
      input[key] = value;
    } else if (kind === 'contact') {
      if (absent) return `${key} must be a contact object`;
      const d = digest(book.contactFields, value, key);
      if (typeof d === 'string') return d;
      input[key] = d;
    } else {
      if (!Array.isArray(value)) return `${key} must be a list of contacts`;
      if (value.length > maxContacts) return `${key} may hold at most ${maxContacts} contacts`;
      const list: Json[] = [];
      for (const [i, item] of value.entries()) {
        const d = digest(book.contactFields, item, `${key}[${i}]`);
        if (typeof d === 'string') return d;
        list.push(d);
      }
      input[key] = list;
      nothingToAsk ||= list.length === 0;
    }
  }
  // split/join rather than replace(): a contact's notes may hold "$&" and the like.
  const user = spec.user.split('{clientDate}').join(clientDate).split('{input}').join(JSON.stringify(input));
  return {
    task,
    system: spec.system,
    user,
    temperature: spec.temperature ?? 0.7,
    answerWithoutModel: nothingToAsk ? emptyOf(spec.reply) : undefined,
  };
}

/** Checks a value against a reply shape and keeps only what the shape names. */
function takeShape(shape: Shape, value: Json | undefined): Json | undefined {
  if (typeof shape === 'string') return typeof value === 'string' ? value : undefined;
  if (Array.isArray(shape)) {
    if (!Array.isArray(value)) return undefined;
    const out = value.map((item) => takeShape(shape[0], item));
    return out.every((item) => item !== undefined) ? (out as Json[]) : undefined;
  }
  if (!isObject(value)) return undefined;
  const out: JsonObject = {};
  for (const [key, inner] of Object.entries(shape)) {
    const kept = takeShape(inner, value[key]);
    if (kept === undefined) return undefined;
    out[key] = kept;
  }
  return out;
}

export function readReply(book: PromptBook, task: string, content: string): Json | undefined {
  // Models often wrap JSON in a Markdown code fence even when told not to.
  let text = content.trim();
  const fence = /^```[^\n]*\n([\s\S]*)```$/.exec(text);
  if (fence) text = fence[1];
  try {
    return takeShape(book.tasks[task].reply, JSON.parse(text) as Json);
  } catch {
    return undefined;
  }
}

async function askModel(deps: AiDeps, chat: ChatRequest): Promise<string | Response> {
  const { endpoint = '', key, model } = deps.settings;
  const headers: Record<string, string> = { 'Content-Type': 'application/json', Accept: 'application/json' };
  if (key) headers.Authorization = `Bearer ${key}`;
  let res: Response;
  try {
    res = await deps.fetch(endpoint, {
      method: 'POST',
      headers,
      body: JSON.stringify({
        model,
        messages: [
          { role: 'system', content: chat.system },
          { role: 'user', content: chat.user },
        ],
        temperature: chat.temperature,
        response_format: { type: 'json_object' },
      }),
      signal: AbortSignal.timeout(modelTimeoutMs),
    });
  } catch (e) {
    const timedOut = e instanceof Error && e.name === 'TimeoutError';
    return timedOut
      ? failure(504, 'the AI model did not answer in time')
      : failure(502, 'the AI model could not be reached');
  }
  if (!res.ok) {
    await res.body?.cancel();
    return failure(502, `the AI model answered with status ${res.status}`);
  }
  try {
    const content = ((await res.json()) as { choices?: { message?: { content?: unknown } }[] }).choices?.[0]?.message
      ?.content;
    if (typeof content === 'string') return content;
  } catch {
    // falls through to the answer below
  }
  return failure(502, "the AI model's answer was not a chat completion");
}

export async function handleAiAssist(req: Request, deps: AiDeps): Promise<Response> {
  try {
    return await answer(req, deps);
  } catch (e) {
    console.error('[ai-assist]', e instanceof Error ? e.message : e);
    return failure(500, 'the AI request failed on the server');
  }
}

async function answer(req: Request, deps: AiDeps): Promise<Response> {
  if (req.method === 'OPTIONS') return new Response('ok', { headers: corsHeaders });
  if (req.method !== 'POST') return failure(405, 'ai-assist takes POST requests');
  const userId = await deps.userId(req.headers.get('Authorization'));
  if (!userId) return failure(401, 'sign in to use the AI helpers');
  if (!deps.settings.endpoint || !deps.settings.model)
    return failure(503, 'no AI model is configured (set TENVRA_AI_ENDPOINT and TENVRA_AI_MODEL)');
  const raw = new Uint8Array(await req.arrayBuffer());
  if (raw.length > maxBodyBytes) return failure(413, 'the request body is larger than 256 KiB');
  let body: Json;
  try {
    body = JSON.parse(new TextDecoder().decode(raw)) as Json;
  } catch {
    return failure(400, 'the request body must be a JSON object');
  }
  const chat = buildChat(deps.prompts, body);
  if (typeof chat === 'string') return failure(400, chat);
  if (chat.answerWithoutModel !== undefined) return reply(200, chat.answerWithoutModel);

  if (!(await deps.takeCall(userId, deps.settings.dailyLimit))) return failure(429, "today's AI allowance is used up");
  const content = await askModel(deps, chat);
  if (content instanceof Response) return content;
  const answer = readReply(deps.prompts, chat.task, content);
  if (answer === undefined) return failure(502, "the AI model's reply was not in the expected form");
  return reply(200, answer);
}
