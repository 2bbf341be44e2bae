// Starts tenvra-server on a private PostgreSQL cluster in a temporary folder (as scripts/backend.sh
// does for users) and offers psql on the same cluster, so both sides of a ratio share one database.
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { ownerPsql, spawnPeer, spawnServer } from '../../test/kit/tenvraServer.mjs';

// The server writes a line per request on stderr; of that, keep only what explains a failed start.
const logLimit = 20_000;

/** The tenvra-server process the start script runs (its only child of that name). */
function serverPid(scriptPid) {
  for (let i = 0; i < 50; i += 1) {
    try {
      const children = readFileSync(`/proc/${scriptPid}/task/${scriptPid}/children`, 'utf8').trim().split(/\s+/);
      for (const pid of children.filter(Boolean))
        if (readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'tenvra-server') return Number(pid);
    } catch {
      // the script is still starting
    }
  }
  return NaN;
}

/** Resident memory (bytes) and CPU time used so far (seconds) of a process. */
export function processUsage(pid) {
  const rss = Number(/VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? NaN) * 1024;
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  const cpu = (Number(fields[11]) + Number(fields[12])) / 100;
  return { rss, cpu };
}

/** CPU time (seconds) PostgreSQL has used so far: the postmaster, its live children and the reaped ones. */
export function databaseCpu(dataDir) {
  const ticks = (pid, withChildren) => {
    const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
    const own = Number(fields[11]) + Number(fields[12]);
    return withChildren ? own + Number(fields[13]) + Number(fields[14]) : own;
  };
  const postmaster = readFileSync(join(dataDir, 'pg', 'postmaster.pid'), 'utf8')
    .split('\n')[0]
    .trim();
  let total = ticks(postmaster, true);
  for (const pid of readFileSync(`/proc/${postmaster}/task/${postmaster}/children`, 'utf8').trim().split(/\s+/)) {
    try {
      if (pid) total += ticks(pid, false);
    } catch {
      // the backend ended meanwhile; its time is in the postmaster's reaped share next time
    }
  }
  return total / 100;
}

/**
 * A second tenvra-server process on the same cluster and data directory (so it signs with the
 * same secret), as a second machine behind a load balancer would be.
 */
export async function startPeer(server) {
  const peer = await spawnPeer(server.dataDir, { logLimit });
  return { url: peer.url, pid: peer.child.pid, stop: peer.stop };
}

export async function startServer() {
  const handled = [];
  const server = await spawnServer({
    prefix: 'tenvra-bench-',
    logLimit,
    onStderr(text) {
      for (const m of text.matchAll(/^(GET|POST|PATCH|DELETE) (\S+) (\d{3}) (\d+)ms/gm))
        handled.push({ method: m[1], path: m[2], ms: Number(m[4]) });
      if (handled.length > 1000) handled.splice(0, handled.length - 1000);
    },
  });
  const { url, dataDir, anonKey } = server;
  return {
    url,
    dataDir,
    anonKey,
    pid: serverPid(server.child.pid),
    /** The secret the server signs tokens with, for tools that mint their own. */
    jwtSecret: () => readFileSync(join(dataDir, 'jwt-secret'), 'utf8').trim(),
    /** The handler time the server logged for a request of this method and path, latest first. */
    handlerMs(method, path, back = 0) {
      return handled.filter((h) => h.method === method && h.path === path).at(-1 - back)?.ms ?? NaN;
    },
    /** Runs an SQL file through psql as the cluster owner; returns the wall time in ms. */
    psqlFile(file) {
      const started = performance.now();
      const run = spawnSync(
        'psql',
        [...ownerPsql(dataDir), '-X', '-q', '-tA', '-v', 'ON_ERROR_STOP=1', '-o', '/dev/null', '-f', file],
        {
          encoding: 'utf8',
        },
      );
      const ms = performance.now() - started;
      if (run.status !== 0) throw new Error(`psql failed: ${run.stderr}`);
      return ms;
    },
    psql(statement) {
      const run = spawnSync('psql', [...ownerPsql(dataDir), '-tAqX', '-c', statement], {
        encoding: 'utf8',
      });
      if (run.status !== 0) throw new Error(`psql failed: ${run.stderr}`);
      return run.stdout.trim();
    },
    stop: server.stop,
  };
}
