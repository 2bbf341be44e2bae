// The seam to the hosted backend. The rest of the interface talks to the backend only
// through `BackendClient`; with no backend configured in the build, the client is a
// local-only one that has no session and never touches the network.

export interface Session {
  access_token: string;
  user: { id: string; email?: string };
}

export type AuthListener = (event: string, session: Session | null) => void;

export interface BackendClient {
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

export const noBackendMessage = '未配置云端服务';

/** The client used when no backend is configured: signed out for good, never online. */
export function createLocalOnlyBackend(): BackendClient {
  return {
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
  // The hosted client takes this place when it is wired in for configured builds.
  shared ??= createLocalOnlyBackend();
  return shared;
}
