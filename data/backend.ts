// The seam to the hosted backend. The rest of the interface talks to the backend only
// through `BackendClient`; with no backend configured in the build, the client is a
// local-only one that has no session and never touches the network.
import type { SupabaseClient } from '@supabase/supabase-js';

export interface Session {
  access_token: string;
  user: { id: string; email?: string };
}

export type AuthListener = (event: string, session: Session | null) => void;

/** An auth failure as the service reports it: a code (empty when absent) and a message. */
export interface AuthError {
  code?: string;
  message?: string;
}

export interface AuthOutcome {
  error: AuthError | null;
}

export interface SignUpOutcome extends AuthOutcome {
  /** A user whose `identities` list is empty means the address is already registered. */
  user: { id: string; email?: string; identities?: unknown[] } | null;
  session: Session | null;
}

/** The password flows of the sign-in screen; each resolves with the service's error, never throws for one. */
export interface AuthActions {
  signInWithPassword(email: string, password: string): Promise<AuthOutcome>;
  signUp(email: string, password: string): Promise<SignUpOutcome>;
  /** Mails a recovery code. */
  resetPasswordForEmail(email: string): Promise<AuthOutcome>;
  /** Verifies a recovery code; success signs the user in for the password change. */
  verifyRecoveryCode(email: string, token: string): Promise<AuthOutcome>;
  updatePassword(password: string): Promise<AuthOutcome>;
}

export interface BackendClient extends AuthActions {
  /** False for the local-only client: there is no server to sign in to. */
  readonly configured: boolean;
  /** The table and realtime client of a configured backend (the cloud data source and sync use it). */
  readonly supabase?: SupabaseClient;
  getSession(): Promise<Session | null>;
  /** Calls back with the current state once, then on every change; returns the unsubscribe. */
  onAuthStateChange(callback: AuthListener): () => void;
  /** Resolves with the function's reply body; fails with a `BackendError` (with `status` when the reply had one). */
  invokeFunction(name: string, body: unknown): Promise<unknown>;
  signOut(): Promise<void>;
}

/** A failed backend call; `status` is the HTTP status of the reply when there was one. */
export class BackendError extends Error {
  constructor(
    message: string,
    readonly status?: number,
  ) {
    super(message);
    this.name = 'BackendError';
  }
}

export interface BackendSettings {
  url: string;
  key: string;
}

function setting(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

/** The backend's address and public key, as settings of the build. */
export function backendSettings(): BackendSettings {
  const env = import.meta.env ?? {};
  return { url: setting(env.TENVRA_BACKEND_URL), key: setting(env.TENVRA_BACKEND_KEY) };
}

export function backendConfigured(): boolean {
  const { url, key } = backendSettings();
  return url !== '' && key !== '';
}

const noBackendMessage = '未配置云端服务';

/** The client used when no backend is configured: signed out for good, never online. */
export function createLocalOnlyBackend(): BackendClient {
  const refused = async () => ({ error: { code: 'no_backend', message: noBackendMessage } });
  return {
    configured: false,
    signInWithPassword: refused,
    async signUp() {
      return { error: { code: 'no_backend', message: noBackendMessage }, user: null, session: null };
    },
    resetPasswordForEmail: refused,
    verifyRecoveryCode: refused,
    updatePassword: refused,
    async getSession() {
      return null;
    },
    onAuthStateChange(callback) {
      let active = true;
      // Asynchronous, as a real client reports its first state after subscribing returns.
      queueMicrotask(() => {
        if (active) callback('INITIAL_SESSION', null);
      });
      return () => {
        active = false;
      };
    },
    async invokeFunction(name) {
      throw new BackendError(`${noBackendMessage}，无法调用 ${name}`);
    },
    async signOut() {},
  };
}

let shared: BackendClient | null = null;

/** The one backend client of this run. */
export function getBackend(): BackendClient {
  shared ??= createLocalOnlyBackend();
  return shared;
}

/** Sets the run's backend client; called once at start, before anything asks for it. */
export function setBackend(client: BackendClient): void {
  shared = client;
}
