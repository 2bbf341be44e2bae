// Stand-in for ./services in the shell's tests: a switchable host marker, a data
// source handed over when the test says so, and a backend whose auth reports and
// auth replies the test drives.
import { vi } from 'vitest';
import type { DataSource } from '../../data/records';
import type { AuthActions, BackendClient, Session } from '../../data/backend';
import type { LocalOpenFailure } from '../../data/dataSource';

type AuthListener = (event: string, session: Session | null) => void;

export const env = {
  desktop: true,
  initError: null as string | null,
  openFailure: null as LocalOpenFailure | null,
  source: null as DataSource | null,
  chooseError: null as Error | null,
  listeners: new Set<AuthListener>(),
  signOut: vi.fn(async () => {}),
  /** False plays a build with no server to sign in to. */
  configured: true,
  auth: authActions(),
  reset() {
    env.desktop = true;
    env.initError = null;
    env.openFailure = null;
    env.source = null;
    env.chooseError = null;
    env.listeners.clear();
    env.signOut.mockClear();
    env.configured = true;
    env.auth = authActions();
  },
  emitAuth(event: string, session: Session | null) {
    env.listeners.forEach((cb) => cb(event, session));
  },
};

export type { Session };

/** Auth actions that succeed without a session until a test gives them other replies. */
function authActions() {
  return {
    signInWithPassword: vi.fn<AuthActions['signInWithPassword']>(async () => ({ error: null })),
    signUp: vi.fn<AuthActions['signUp']>(async () => ({ error: null, user: null, session: null })),
    resetPasswordForEmail: vi.fn<AuthActions['resetPasswordForEmail']>(async () => ({ error: null })),
    verifyRecoveryCode: vi.fn<AuthActions['verifyRecoveryCode']>(async () => ({ error: null })),
    updatePassword: vi.fn<AuthActions['updatePassword']>(async () => ({ error: null })),
  };
}

export async function chooseDataSource(): Promise<DataSource> {
  if (env.chooseError) throw env.chooseError;
  if (!env.source) throw new Error('no source configured for this test');
  return env.source;
}

export const isDesktopHost = () => env.desktop;
export const localInitError = () => env.initError;
export const localOpenFailure = () => env.openFailure;

export function getBackend(): BackendClient {
  return {
    ...env.auth,
    configured: env.configured,
    getSession: async () => null,
    onAuthStateChange(cb: AuthListener) {
      env.listeners.add(cb);
      return () => env.listeners.delete(cb);
    },
    invokeFunction: async () => null,
    signOut: env.signOut,
  };
}
