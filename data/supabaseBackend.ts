// The backend client of a configured run: supabase-js, created once, with the session kept by
// the host's credential store and renewed automatically.
import { createClient, type Session as SupabaseSession, type SupabaseClient } from '@supabase/supabase-js';
import { BackendError, type AuthError, type BackendClient, type BackendSettings, type Session } from './backend';
import { createSessionStorage, type SessionStorage } from './sessionStorage';

/**
 * The storage key of the session, one per server: a session is only ever sent to the server
 * that issued it, also after the user points the app at another one.
 */
function sessionStorageKey(url: string): string {
  let origin = url;
  try {
    origin = new URL(url).origin;
  } catch {
    // An address that does not parse keys its session as written.
  }
  return `tenvra-auth@${origin}`;
}

/** Where sessions were kept before they were keyed by server. */
const unkeyedSessionKey = 'tenvra-auth';

function issuedBy(stored: string, origin: string): boolean {
  try {
    const token = (JSON.parse(stored) as { access_token?: unknown }).access_token;
    if (typeof token !== 'string') return false;
    const payload = token.split('.')[1].replace(/-/g, '+').replace(/_/g, '/');
    return (JSON.parse(atob(payload)) as { iss?: unknown }).iss === `${origin}/auth/v1`;
  } catch {
    return false;
  }
}

/**
 * The session storage under the server's own key. A session kept before keys named the server
 * moves over only when that server issued it; any other stays where it is, never sent.
 */
function keyedByServer(storage: SessionStorage, url: string): SessionStorage {
  const key = sessionStorageKey(url);
  const origin = key.slice(key.indexOf('@') + 1);
  return {
    async getItem(k) {
      const value = await storage.getItem(k);
      if (value !== null || k !== key) return value;
      const unkeyed = await storage.getItem(unkeyedSessionKey);
      if (unkeyed === null || !issuedBy(unkeyed, origin)) return null;
      await storage.setItem(key, unkeyed);
      await storage.removeItem(unkeyedSessionKey);
      return unkeyed;
    },
    setItem: (k, v) => storage.setItem(k, v),
    removeItem: (k) => storage.removeItem(k),
  };
}

function toSession(s: SupabaseSession | null): Session | null {
  return s ? { access_token: s.access_token, user: { id: s.user.id, email: s.user.email } } : null;
}

function toAuthError(e: { code?: string; message?: string } | null): AuthError | null {
  return e ? { code: e.code, message: e.message } : null;
}

export interface SupabaseBackendOptions {
  storage?: SessionStorage;
  /** Extra options for the client (tests pass a WebSocket transport for Node). */
  realtime?: Record<string, unknown>;
  /** The fetch the client uses (tests count or fail requests with it). */
  fetch?: typeof fetch;
}

export function createSupabaseBackend(settings: BackendSettings, options: SupabaseBackendOptions = {}): BackendClient {
  const supabase: SupabaseClient = createClient(settings.url, settings.key, {
    auth: {
      persistSession: true,
      autoRefreshToken: true,
      detectSessionInUrl: false,
      storage: keyedByServer(options.storage ?? createSessionStorage(), settings.url),
      storageKey: sessionStorageKey(settings.url),
    },
    ...(options.realtime ? { realtime: options.realtime } : {}),
    ...(options.fetch ? { global: { fetch: options.fetch } } : {}),
  });
  const auth = supabase.auth;
  return {
    configured: true,
    supabase,
    async getSession() {
      return toSession((await auth.getSession()).data.session);
    },
    onAuthStateChange(callback) {
      const { data } = auth.onAuthStateChange((event, session) => callback(event, toSession(session)));
      return () => data.subscription.unsubscribe();
    },
    async invokeFunction(name, body) {
      const { data, error } = await supabase.functions.invoke(name, { body: body as Record<string, unknown> });
      if (error) {
        const context = (error as { context?: { status?: unknown } }).context;
        const status = typeof context?.status === 'number' ? context.status : undefined;
        throw new BackendError(error.message, status);
      }
      return data;
    },
    async signOut() {
      // This device first: the session is removed before the server is asked to revoke it, so
      // a sign-out without a network still signs out. The revocation is the server's business.
      const { error } = await auth.signOut({ scope: 'local' });
      if (!error) return;
      if ((await auth.getSession()).data.session) throw new BackendError(error.message, error.status);
      console.warn('[signOut] 已在本机退出，服务器未能撤销会话:', error.message);
    },
    async signInWithPassword(email, password) {
      return { error: toAuthError((await auth.signInWithPassword({ email, password })).error) };
    },
    async signUp(email, password) {
      const { data, error } = await auth.signUp({ email, password });
      return { error: toAuthError(error), user: data.user, session: toSession(data.session) };
    },
    async resetPasswordForEmail(email) {
      return { error: toAuthError((await auth.resetPasswordForEmail(email)).error) };
    },
    async verifyRecoveryCode(email, token) {
      return { error: toAuthError((await auth.verifyOtp({ email, token, type: 'recovery' })).error) };
    },
    async updatePassword(password) {
      return { error: toAuthError((await auth.updateUser({ password })).error) };
    },
  };
}
