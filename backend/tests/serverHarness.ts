// Starts tenvra-server with a private PostgreSQL cluster in a temporary folder, as
// scripts/backend.sh does for users, and offers the clients and the SQL view the tests need.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import WebSocket from 'ws';
import { ownerPsql, spawnPeer, spawnServer } from '../../test/kit/tenvraServer.mjs';

export { goodPassword, newEmail } from '../../test/kit/tenvraServer.mjs';

export interface TestServer {
  url: string;
  anonKey: string;
  serviceKey: string;
  dataDir: string;
  /** Runs SQL as the cluster's owner and returns psql's unaligned output. */
  sql(statement: string): string;
  /** The mails the server wrote to its outbox, oldest first. */
  outbox(): { to: string; subject: string; text: string }[];
  client(): SupabaseClient;
  /** Everything the server and its start script wrote so far (one line per request, with its time). */
  log(): string;
  stop(): Promise<void>;
}

export interface ServerOptions {
  env?: Record<string, string>;
}

/** A further server process on the same database, as a second machine behind a load balancer. */
export interface PeerServer {
  url: string;
  client(): SupabaseClient;
  log(): string;
  stop(): Promise<void>;
}

export async function startServer(options: ServerOptions = {}): Promise<TestServer> {
  const started = await spawnServer({ env: options.env });
  const { url, anonKey, dataDir } = started;
  return {
    url,
    anonKey,
    serviceKey: readFileSync(join(dataDir, 'service-key'), 'utf8').trim(),
    dataDir,
    sql(statement) {
      return execFileSync('psql', [...ownerPsql(dataDir), '-tAqX', '-c', statement], {
        encoding: 'utf8',
      }).trim();
    },
    outbox() {
      try {
        return readFileSync(join(dataDir, 'outbox.jsonl'), 'utf8')
          .split('\n')
          .filter(Boolean)
          .map((line) => JSON.parse(line) as { to: string; subject: string; text: string });
      } catch {
        return [];
      }
    },
    client: () => supabaseClient(url, anonKey),
    log: started.log,
    stop: started.stop,
  };
}

/**
 * Starts another tenvra-server on the cluster and data directory of `server` (so both sign with
 * the same secret and keys), with its own port.
 */
export async function startPeer(server: TestServer, options: ServerOptions = {}): Promise<PeerServer> {
  const peer = await spawnPeer(server.dataDir, { env: options.env });
  return {
    url: peer.url,
    client: () => supabaseClient(peer.url, server.anonKey),
    log: peer.log,
    stop: peer.stop,
  };
}

function supabaseClient(url: string, anonKey: string): SupabaseClient {
  return createClient(url, anonKey, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: WebSocket as never },
  });
}
