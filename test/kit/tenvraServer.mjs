// tenvra-server processes for tests and benchmarks: the first on a private PostgreSQL cluster in a
// temporary folder, started by scripts/backend.sh as users start it, and further ones on the same
// cluster, as more machines behind a load balancer would be.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { repoRoot, serverBinary } from './paths.mjs';
import { freePort } from './ports.mjs';

/** The password every account a test or benchmark makes signs up with. */
export const goodPassword = 'Str0ng pass!';

let counter = 0;
/** A fresh address for each account a test makes. */
export function newEmail() {
  counter += 1;
  return `user${Date.now()}${counter}@example.test`;
}

/** psql's arguments that reach the cluster in `dataDir` as its owner, over the private socket. */
export const ownerPsql = (dataDir) => ['-h', join(dataDir, 'pg-socket'), '-U', 'postgres', '-d', 'tenvra'];

/**
 * Follows a starting server's output; resolves with the public key it prints once it listens. The
 * server writes a line per request on stderr: that is kept only while the log is under `logLimit`,
 * and each chunk goes to `onStderr`.
 */
function follow(child, { logLimit = Infinity, onStderr } = {}) {
  let log = '';
  const key = new Promise((done, fail) => {
    child.stdout.on('data', (chunk) => {
      log += chunk;
      const match = /public key: (\S+)/.exec(log);
      if (match) done(match[1]);
    });
    child.stderr.on('data', (chunk) => {
      if (log.length < logLimit) log += chunk;
      onStderr?.(String(chunk));
    });
    child.once('exit', (code) => fail(new Error(`tenvra-server exited with ${code}:\n${log}`)));
  });
  return { key, log: () => log };
}

function stopper(child, after = () => undefined) {
  return async () => {
    const exited = new Promise((done) => child.once('exit', done));
    child.kill('SIGTERM');
    await exited;
    after();
  };
}

/** Starts tenvra-server on a new cluster; `stop()` ends it and removes its folder. */
export async function spawnServer({ env = {}, prefix = 'tenvra-server-', ...output } = {}) {
  const dataDir = mkdtempSync(join(tmpdir(), prefix));
  const port = await freePort();
  const child = spawn(
    'bash',
    [join(repoRoot, 'scripts/backend.sh'), '--no-build', '--data-dir', dataDir, '--port', String(port)],
    { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] },
  );
  const { key, log } = follow(child, output);
  const anonKey = await key;
  return {
    url: `http://127.0.0.1:${port}`,
    anonKey,
    dataDir,
    child,
    log,
    stop: stopper(child, () => rmSync(dataDir, { recursive: true, force: true })),
  };
}

/**
 * Starts another tenvra-server on the cluster and data directory of a running one (so both sign
 * with the same secret and keys), with its own port.
 */
export async function spawnPeer(dataDir, { env = {}, ...output } = {}) {
  const port = await freePort();
  const child = spawn(
    serverBinary,
    [
      '--data-dir',
      dataDir,
      '--port',
      String(port),
      '--db',
      `host=${join(dataDir, 'pg-socket')} dbname=tenvra user=tenvra_server`,
    ],
    { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] },
  );
  const { key, log } = follow(child, output);
  await key;
  return { url: `http://127.0.0.1:${port}`, child, log, stop: stopper(child) };
}
