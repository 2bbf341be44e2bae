// A device for the sync benchmark: a real local store (SQLite through the adapter that binds like
// the host) signed in to tenvra-server, with every request and every bridge call timed.
import WebSocket from 'ws';
import type Database from 'better-sqlite3';
import { createBridge, type InvokeFn } from '../../data/bridge';
import { LocalDataSource, localConnection } from '../../data/localStore';
import { createSessionStorage } from '../../data/sessionStorage';
import { createSupabaseBackend } from '../../data/supabaseBackend';
import type { Remote } from '../../data/syncRemote';
import { createSqliteInvoke } from '../../test/sqliteBridge';
import { memorySecrets } from '../../backend/tests/devices';
import { goodPassword, type TestServer } from '../../backend/tests/serverHarness';

export interface Timing {
  what: string;
  ms: number;
}

export interface BenchDevice {
  store: LocalDataSource;
  sql: Database.Database;
  owner: string;
  remote: Remote;
  secrets: Map<string, string>;
  /** Requests as "METHOD path" with their time seen from the client, since the last `reset`. */
  requests: Timing[];
  /** Bridge calls ("select …", "execute …") with their time, since the last `reset`. */
  bridgeCalls: Timing[];
  reset(): void;
  dispose(): void;
}

const shortSql = (sql: unknown) => String(sql).replace(/\s+/g, ' ').trim().slice(0, 48);

export async function openBenchDevice(
  server: TestServer,
  email: string,
  options: { signUp?: boolean; secrets?: Map<string, string> } = {},
): Promise<BenchDevice> {
  const requests: Timing[] = [];
  const bridgeCalls: Timing[] = [];
  const timedFetch: typeof fetch = async (input, init) => {
    const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url);
    const t0 = performance.now();
    const response = await fetch(input, init);
    // The body is part of the request's cost: read it here, hand back a copy.
    const body = await response.arrayBuffer();
    requests.push({ what: `${init?.method ?? 'GET'} ${url.pathname}`, ms: performance.now() - t0 });
    // A 204 (an update that returns nothing) must be rebuilt without a body.
    const noBody = [101, 204, 205, 304].includes(response.status);
    return new Response(noBody ? null : body, {
      status: response.status,
      statusText: response.statusText,
      headers: response.headers,
    });
  };
  const backend = createSupabaseBackend(
    { url: server.url, key: server.anonKey },
    {
      storage: createSessionStorage(undefined),
      realtime: { transport: WebSocket },
      fetch: timedFetch,
    },
  );
  const signed = options.signUp
    ? await backend.signUp(email, goodPassword)
    : await backend.signInWithPassword(email, goodPassword);
  if (signed.error) throw new Error(`sign-in failed: ${signed.error.message}`);
  const session = await backend.getSession();
  const host = createSqliteInvoke();
  const timedInvoke: InvokeFn = async (cmd, args) => {
    const t0 = performance.now();
    try {
      return await host.invoke(cmd, args);
    } finally {
      const sql = (args as Record<string, unknown> | undefined)?.query;
      bridgeCalls.push({
        what: `${cmd.replace(/^plugin:sql\|/, '')} ${shortSql(sql ?? '')}`,
        ms: performance.now() - t0,
      });
    }
  };
  const secrets = options.secrets ?? new Map<string, string>();
  const store = new LocalDataSource(createBridge(timedInvoke), {
    backend: () => backend,
    secrets: memorySecrets(secrets),
  });
  await store.init();
  return {
    store,
    sql: host.raw(localConnection),
    owner: session!.user.id,
    remote: backend.supabase!,
    secrets,
    requests,
    bridgeCalls,
    reset() {
      requests.length = 0;
      bridgeCalls.length = 0;
    },
    dispose: () => host.dispose(),
  };
}
