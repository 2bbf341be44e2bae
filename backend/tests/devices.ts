// Devices for sync tests: each a real local store (SQLite through the adapter that binds like
// the host) with its own backend client, signed in to one account on tenvra-server.
import type Database from 'better-sqlite3';
import WebSocket from 'ws';
import { expect, vi } from 'vitest';
import type { BackendClient } from '../../data/backend';
import { createBridge } from '../../data/bridge';
import { LocalDataSource, localConnection } from '../../data/localStore';
import type { SecretStore } from '../../data/secretStore';
import { createSessionStorage } from '../../data/sessionStorage';
import { createSupabaseBackend } from '../../data/supabaseBackend';
import { createSqliteInvoke, type SqliteInvoke } from '../../test/sqliteBridge';
import { goodPassword, type TestServer } from './serverHarness';

export interface Device {
  store: LocalDataSource;
  sql: Database.Database;
  owner: string;
  secrets: Map<string, string>;
  /** Requests this device sent, as "METHOD path". */
  requests: string[];
  /** While set, every request of this device fails as if offline. */
  offline: { on: boolean };
  /** Decide per request whether it fails before reaching the server, or after (its reply lost). */
  faults: { before: () => boolean; after: () => boolean };
  /** Runs once, before the next request matching "METHOD path" goes out. */
  before(request: string, action: () => Promise<void>): void;
  host: SqliteInvoke;
  backend: BackendClient;
  dispose(): void;
}

export function memorySecrets(entries = new Map<string, string>()): SecretStore {
  return {
    get: async (k) => entries.get(k) ?? null,
    set: async (k, v) => void entries.set(k, v),
    remove: async (k) => void entries.delete(k),
  };
}

/** Signs in (signing up first when asked) and opens a fresh local store in cloud mode. */
export async function openDevice(
  server: TestServer,
  email: string,
  options: { signUp?: boolean; secrets?: Map<string, string> } = {},
): Promise<Device> {
  const requests: string[] = [];
  const offline = { on: false };
  const hooks = new Map<string, () => Promise<void>>();
  const faults = { before: () => false, after: () => false };
  const countingFetch: typeof fetch = async (input, init) => {
    const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url);
    const request = `${init?.method ?? 'GET'} ${url.pathname}`;
    requests.push(request);
    const hook = hooks.get(request);
    if (hook) {
      hooks.delete(request);
      await hook();
    }
    if (offline.on || faults.before()) throw new TypeError('fetch failed');
    const response = await fetch(input, init);
    if (faults.after()) {
      await response.arrayBuffer();
      throw new TypeError('fetch failed');
    }
    return response;
  };
  const backend = createSupabaseBackend(
    { url: server.url, key: server.anonKey },
    {
      storage: createSessionStorage(undefined),
      realtime: { transport: WebSocket },
      fetch: countingFetch,
    },
  );
  const signed = options.signUp
    ? await backend.signUp(email, goodPassword)
    : await backend.signInWithPassword(email, goodPassword);
  if (signed.error) throw new Error(`sign-in failed: ${signed.error.message}`);
  const session = await backend.getSession();
  const host = createSqliteInvoke();
  const secrets = options.secrets ?? new Map<string, string>();
  const store = new LocalDataSource(createBridge(host.invoke), {
    backend: () => backend,
    secrets: memorySecrets(secrets),
  });
  await store.init();
  return {
    store,
    sql: host.raw(localConnection),
    owner: session!.user.id,
    secrets,
    requests,
    offline,
    faults,
    host,
    backend,
    before: (request, action) => void hooks.set(request, action),
    dispose: () => host.dispose(),
  };
}

/**
 * Signs the device's backend client out (locally, even offline) and in to another account; the
 * local store stays the same, as when two people take turns on one machine.
 */
export async function switchAccount(d: Device, email: string): Promise<void> {
  await d.backend.signOut().catch(() => undefined);
  const signed = await d.backend.signInWithPassword(email, goodPassword);
  if (signed.error) throw new Error(`sign-in failed: ${signed.error.message}`);
  d.owner = (await d.backend.getSession())!.user.id;
}

/** Waits for the background synchronisation a write started. */
export async function idle(d: Device): Promise<void> {
  await vi.waitFor(() => expect(d.store.syncStatus().syncing).toBe(false), { timeout: 10_000 });
}

/** One synchronisation of the device's own, after any background one has finished. */
export async function sync(d: Device): Promise<boolean> {
  await idle(d);
  return d.store.syncNow(d.owner);
}
