// Stand-in for ./services in the shell's tests: a switchable host marker, a data
// source handed over when the test says so, and a backend whose auth reports the
// test drives.
import { vi } from 'vitest';
import type { DataSource } from '../../data/records';
import type { Session } from '../../data/backend';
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
  reset() {
    env.desktop = true;
    env.initError = null;
    env.openFailure = null;
    env.source = null;
    env.chooseError = null;
    env.listeners.clear();
    env.signOut.mockClear();
  },
  emitAuth(event: string, session: Session | null) {
    env.listeners.forEach((cb) => cb(event, session));
  },
};

export type { Session };

export async function chooseDataSource(): Promise<DataSource> {
  if (env.chooseError) throw env.chooseError;
  if (!env.source) throw new Error('no source configured for this test');
  return env.source;
}

export const isDesktopHost = () => env.desktop;
export const localInitError = () => env.initError;
export const localOpenFailure = () => env.openFailure;

export function getBackend() {
  return {
    getSession: async () => null,
    onAuthStateChange(cb: AuthListener) {
      env.listeners.add(cb);
      return () => env.listeners.delete(cb);
    },
    invokeFunction: async () => null,
    signOut: env.signOut,
  };
}
