// The one road to the hosted AI function. It builds request bodies, sends them through the
// backend client and turns every outcome into an AiResult; it never throws to its callers.
import { getBackend } from '../data/backend';
import type { Contact } from '../data/records';

/** The two things the AI client needs from the backend client. */
export interface AiBackend {
  /** The signed-in session, or null when nobody is signed in. */
  getSession(): Promise<unknown>;
  /** Resolves with the reply body; rejects with an error carrying `status` when there was an HTTP reply. */
  invokeFunction(name: string, body: Record<string, unknown>): Promise<unknown>;
}

export type AiTask = 'reconnect' | 'summary' | 'classify' | 'weekly';
export type AiReason = 'unauth' | 'rate_limit' | 'error';
export type AiResult = { ok: true; data: unknown } | { ok: false; reason: AiReason };

export const aiFunctionName = 'ai-assist';
export const weeklyDigestLimit = 40;

/** What is sent about a contact: never phone, e-mail, meeting date, category, counters or ids. */
export interface AiContactDigest {
  name: string | null;
  role: string | null;
  company: string | null;
  industry: string | null;
  city: string | null;
  notes: string | null;
  preferences: string | null;
  resource_tags: string | null;
  strength: number | null;
  last_contact_at: string | null;
  birthday: string | null;
}

export type DigestSource = Pick<Contact, keyof AiContactDigest>;

export interface WeeklyPick {
  name: string;
  reason: string;
  opener: string;
}

/** The user's local calendar date as YYYY-MM-DD. */
export function clientDate(date: Date = new Date()): string {
  const y = String(date.getFullYear()).padStart(4, '0');
  const m = String(date.getMonth() + 1).padStart(2, '0');
  const d = String(date.getDate()).padStart(2, '0');
  return `${y}-${m}-${d}`;
}

export function contactDigest(c: DigestSource): AiContactDigest {
  // Built field by field so the order is fixed and nothing else can slip in.
  return {
    name: c.name ?? null,
    role: c.role ?? null,
    company: c.company ?? null,
    industry: c.industry ?? null,
    city: c.city ?? null,
    notes: c.notes ?? null,
    preferences: c.preferences ?? null,
    resource_tags: c.resource_tags ?? null,
    strength: c.strength ?? null,
    last_contact_at: c.last_contact_at ?? null,
    birthday: c.birthday ?? null,
  };
}

/** The strongest contacts first (equal strengths keep list order), cut to the limit. */
export function weeklyDigests(contacts: readonly DigestSource[]): AiContactDigest[] {
  return [...contacts]
    .sort((a, b) => (b.strength ?? 0) - (a.strength ?? 0))
    .slice(0, weeklyDigestLimit)
    .map(contactDigest);
}

function httpStatusOf(err: unknown): number | undefined {
  if (typeof err !== 'object' || err === null) return undefined;
  const e = err as { status?: unknown; context?: { status?: unknown } };
  if (typeof e.status === 'number') return e.status;
  if (typeof e.context?.status === 'number') return e.context.status;
  return undefined;
}

export function reasonForFailure(err: unknown): AiReason {
  const status = httpStatusOf(err);
  if (status === 429) return 'rate_limit';
  if (status === 401) return 'unauth';
  return 'error';
}

function field(data: unknown, key: string): unknown {
  return typeof data === 'object' && data !== null ? (data as Record<string, unknown>)[key] : undefined;
}

/** The reply's `text`, trimmed; empty when the reply has none. */
export function replyText(data: unknown): string {
  const text = field(data, 'text');
  return typeof text === 'string' ? text.trim() : '';
}

/** The reply's `picks`, cut to `max`; a missing or malformed list counts as empty. */
export function replyPicks(data: unknown, max = 3): WeeklyPick[] {
  const picks = field(data, 'picks');
  if (!Array.isArray(picks)) return [];
  const str = (v: unknown) => (typeof v === 'string' ? v : '');
  return picks.slice(0, max).map((p: unknown) => ({
    name: str(field(p, 'name')),
    reason: str(field(p, 'reason')),
    opener: str(field(p, 'opener')),
  }));
}

export class AiClient {
  constructor(
    private readonly backend: AiBackend,
    private readonly today: () => Date = () => new Date(),
  ) {}

  async request(task: AiTask, payload: Record<string, unknown> = {}): Promise<AiResult> {
    try {
      const session = await this.backend.getSession();
      if (!session) return { ok: false, reason: 'unauth' };
    } catch {
      return { ok: false, reason: 'error' };
    }
    // `task` and `clientDate` lead the body and cannot be overridden by the payload.
    const date = clientDate(this.today());
    const body: Record<string, unknown> = { task, clientDate: date, ...payload };
    body.task = task;
    body.clientDate = date;
    try {
      const data = await this.backend.invokeFunction(aiFunctionName, body);
      return { ok: true, data };
    } catch (err) {
      return { ok: false, reason: reasonForFailure(err) };
    }
  }

  reconnect(contact: DigestSource): Promise<AiResult> {
    return this.request('reconnect', { contact: contactDigest(contact) });
  }

  summary(contact: DigestSource): Promise<AiResult> {
    return this.request('summary', { contact: contactDigest(contact) });
  }

  classify(name: string, company?: string | null, role?: string | null): Promise<AiResult> {
    const payload: Record<string, unknown> = { name };
    if (company) payload.company = company;
    if (role) payload.role = role;
    return this.request('classify', payload);
  }

  weekly(contacts: readonly DigestSource[]): Promise<AiResult> {
    return this.request('weekly', { contacts: weeklyDigests(contacts) });
  }
}

// Resolved per request, so importing this module never creates the backend client.
const sharedBackend: AiBackend = {
  getSession: () => getBackend().getSession(),
  invokeFunction: (name, body) => getBackend().invokeFunction(name, body),
};

export const aiClient = new AiClient(sharedBackend);
