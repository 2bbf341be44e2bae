// Starts tenvra-server with a private PostgreSQL cluster in a temporary folder, as
// scripts/backend.sh does for users, and offers the clients and the SQL view the tests need.
import { spawn, execFileSync, type ChildProcess } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import WebSocket from 'ws';

const root = resolve(__dirname, '../..');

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

async function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const address = probe.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      probe.close(() => done(port));
    });
  });
}

export async function startServer(options: ServerOptions = {}): Promise<TestServer> {
  const dataDir = mkdtempSync(join(tmpdir(), 'tenvra-server-'));
  const port = await freePort();
  const child: ChildProcess = spawn(
    'bash',
    [join(root, 'scripts/backend.sh'), '--no-build', '--data-dir', dataDir, '--port', String(port)],
    { env: { ...process.env, ...options.env }, stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let log = '';
  const ready = new Promise<string>((done, fail) => {
    const onData = (chunk: Buffer) => {
      log += chunk.toString();
      const match = /public key: (\S+)/.exec(log);
      if (match) done(match[1]);
    };
    child.stdout?.on('data', onData);
    child.stderr?.on('data', (chunk: Buffer) => {
      log += chunk.toString();
    });
    child.once('exit', (code) => fail(new Error(`tenvra-server exited with ${code}:\n${log}`)));
  });
  const anonKey = await ready;
  const socket = join(dataDir, 'pg-socket');
  const url = `http://127.0.0.1:${port}`;
  return {
    url,
    anonKey,
    serviceKey: readFileSync(join(dataDir, 'service-key'), 'utf8').trim(),
    dataDir,
    sql(statement) {
      return execFileSync('psql', ['-h', socket, '-U', 'postgres', '-d', 'tenvra', '-tAqX', '-c', statement], {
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
    client() {
      return createClient(url, anonKey, {
        auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
        realtime: { transport: WebSocket as never },
      });
    },
    log: () => log,
    async stop() {
      const exited = new Promise((done) => child.once('exit', done));
      child.kill('SIGTERM');
      await exited;
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

/**
 * Starts another tenvra-server on the cluster and data directory of `server` (so both sign with
 * the same secret and keys), with its own port.
 */
export async function startPeer(server: TestServer, options: ServerOptions = {}): Promise<PeerServer> {
  const port = await freePort();
  const child = spawn(
    join(root, 'build/tenvra-server'),
    [
      '--data-dir',
      server.dataDir,
      '--port',
      String(port),
      '--db',
      `host=${join(server.dataDir, 'pg-socket')} dbname=tenvra user=tenvra_server`,
    ],
    { env: { ...process.env, ...options.env }, stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let log = '';
  await new Promise<void>((done, fail) => {
    child.stdout?.on('data', (chunk: Buffer) => {
      log += chunk.toString();
      if (log.includes('public key: ')) done();
    });
    child.stderr?.on('data', (chunk: Buffer) => {
      log += chunk.toString();
    });
    child.once('exit', (code) => fail(new Error(`tenvra-server exited with ${code}:\n${log}`)));
  });
  const url = `http://127.0.0.1:${port}`;
  return {
    url,
    client() {
      return createClient(url, server.anonKey, {
        auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
        realtime: { transport: WebSocket as never },
      });
    },
    log: () => log,
    async stop() {
      const exited = new Promise((done) => child.once('exit', done));
      child.kill('SIGTERM');
      await exited;
    },
  };
}

let counter = 0;
/** A fresh address for each account a test makes. */
export function newEmail(): string {
  counter += 1;
  return `user${Date.now()}${counter}@example.test`;
}

export const goodPassword = 'Str0ng pass!';
