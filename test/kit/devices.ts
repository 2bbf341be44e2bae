// A device of a signed-in user: a real local store (SQLite through the adapter that binds like the
// host) with its own backend client on tenvra-server. Sync tests and the sync benchmark open theirs
// here and watch or bend its traffic through the `fetch` and `invoke` they pass.
import type Database from 'better-sqlite3';
import WebSocket from 'ws';
import type { BackendClient } from '../../data/backend';
import { createBridge, type InvokeFn } from '../../data/bridge';
import { LocalDataSource, localConnection } from '../../data/localStore';
import type { SecretStore } from '../../data/secretStore';
import { createSessionStorage } from '../../data/sessionStorage';
import { createSupabaseBackend } from '../../data/supabaseBackend';
import { createSqliteInvoke, type SqliteInvoke } from '../sqliteBridge';
import { goodPassword } from './tenvraServer.mjs';

export interface KitDevice {
  store: LocalDataSource;
  sql: Database.Database;
  owner: string;
  secrets: Map<string, string>;
  host: SqliteInvoke;
  backend: BackendClient;
  dispose(): void;
}

export interface DeviceOptions {
  signUp?: boolean;
  secrets?: Map<string, string>;
  /** The fetch the backend client sends every request through. */
  fetch?: typeof fetch;
  /** Wraps the bridge the local store calls. */
  wrapInvoke?: (invoke: InvokeFn) => InvokeFn;
}

export function memorySecrets(entries = new Map<string, string>()): SecretStore {
  return {
    get: async (k) => entries.get(k) ?? null,
    set: async (k, v) => void entries.set(k, v),
    remove: async (k) => void entries.delete(k),
  };
}

/** Signs in (signing up first when asked) and opens a fresh local store in cloud mode. */
export async function openKitDevice(
  server: { url: string; anonKey: string },
  email: string,
  options: DeviceOptions = {},
): Promise<KitDevice> {
  const backend = createSupabaseBackend(
    { url: server.url, key: server.anonKey },
    {
      storage: createSessionStorage(undefined),
      realtime: { transport: WebSocket },
      fetch: options.fetch,
    },
  );
  const signed = options.signUp
    ? await backend.signUp(email, goodPassword)
    : await backend.signInWithPassword(email, goodPassword);
  if (signed.error) throw new Error(`sign-in failed: ${signed.error.message}`);
  const session = await backend.getSession();
  const host = createSqliteInvoke();
  const secrets = options.secrets ?? new Map<string, string>();
  const invoke = options.wrapInvoke ? options.wrapInvoke(host.invoke) : host.invoke;
  const store = new LocalDataSource(createBridge(invoke), {
    backend: () => backend,
    secrets: memorySecrets(secrets),
  });
  await store.init();
  return {
    store,
    sql: host.raw(localConnection),
    owner: session!.user.id,
    secrets,
    host,
    backend,
    dispose: () => host.dispose(),
  };
}
