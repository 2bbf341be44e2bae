// The measured work of the sync benchmark, run in Node against tenvra-server on loopback:
// one device pushes N pending contacts, a second pulls them into an empty store, then the same
// pull with the rows sealed; psql moves the same rows on the same cluster as the peer.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { contactColumns } from '../../data/records';
import { deriveE2EEKey, e2eePassKey } from '../../data/e2ee';
import { newEmail, startServer, type TestServer } from '../../backend/tests/serverHarness';
import { sampleContact } from '../../test/kit/sampleContact.mjs';
import { ownerPsql } from '../../test/kit/tenvraServer.mjs';
import { openBenchDevice, type BenchDevice, type Timing } from './devices';

export interface Phase {
  name: string;
  ms: number;
  /** Client-side time of each request, and the server's own time for it from its log. */
  requests: { what: string; ms: number; serverMs: number | null }[];
  /** Total time in bridge calls, and the slowest few of them. */
  bridgeMs: number;
  bridgeCalls: number;
  slowestBridge: Timing[];
  peer?: { name: string; ms: number };
}

export interface SyncFigures {
  rows: number;
  deriveMs: number;
  phases: Phase[];
}

// Random ids: the peer's rows go into the same table beside the pushed ones.
const contactRow = (i: number, owner: string): Record<string, unknown> =>
  sampleContact(i, owner, { id: crypto.randomUUID(), categoryId: null });

/** Writes N pending contacts straight into the device's SQLite file, as a long offline session would leave them. */
function seedPending(d: BenchDevice, rows: number): void {
  const insert = d.sql.prepare(
    `INSERT INTO contacts (${contactColumns.join(', ')}, synced) VALUES (${contactColumns.map(() => '?').join(', ')}, 0)`,
  );
  d.sql.transaction(() => {
    for (let i = 0; i < rows; i++) {
      const row = contactRow(i, d.owner);
      insert.run(...contactColumns.map((c) => row[c] as string | number | null));
    }
  })();
}

/** The server's log lines ("METHOD path status Nms client") written since `from`. */
function serverTimes(server: TestServer, from: number): { what: string; ms: number }[] {
  return server
    .log()
    .slice(from)
    .split('\n')
    .flatMap((line) => {
      const m = /^(GET|POST|PATCH|DELETE|PUT|HEAD) (\S+) \d+ (\d+)ms/.exec(line);
      return m ? [{ what: `${m[1]} ${m[2]}`, ms: Number(m[3]) }] : [];
    });
}

async function measure(server: TestServer, d: BenchDevice, name: string, work: () => Promise<unknown>): Promise<Phase> {
  d.reset();
  const logFrom = server.log().length;
  const t0 = performance.now();
  await work();
  const ms = performance.now() - t0;
  // The server writes its line after the reply: give the log a moment to arrive.
  await new Promise((r) => setTimeout(r, 50));
  const onServer = serverTimes(server, logFrom);
  const requests = d.requests.map((r) => {
    const at = onServer.findIndex((s) => s.what === r.what);
    const serverMs = at < 0 ? null : onServer.splice(at, 1)[0].ms;
    return { ...r, serverMs };
  });
  const bridgeMs = d.bridgeCalls.reduce((sum, c) => sum + c.ms, 0);
  const slowestBridge = [...d.bridgeCalls].sort((a, b) => b.ms - a.ms).slice(0, 3);
  return { name, ms, requests, bridgeMs, bridgeCalls: d.bridgeCalls.length, slowestBridge };
}

/** Times psql on the cluster's socket, as the peer. */
function psql(server: TestServer, command: string): number {
  const t0 = performance.now();
  execFileSync('psql', [...ownerPsql(server.dataDir), '-qX', '-v', 'ON_ERROR_STOP=1', '-c', command], {
    stdio: 'pipe',
  });
  return performance.now() - t0;
}

const columnList = [...contactColumns, 'enc'].join(', ');

export async function runSyncBench(rows: number): Promise<SyncFigures> {
  const server = await startServer();
  const scratch = mkdtempSync(join(tmpdir(), 'sync-bench-'));
  const devices: BenchDevice[] = [];
  try {
    const email = newEmail();
    const a = await openBenchDevice(server, email, { signUp: true });
    devices.push(a);
    // The preset categories go first, so the measured sync carries the contacts alone.
    await a.store.syncNow(a.owner);
    seedPending(a, rows);
    const push = await measure(
      server,
      a,
      `push ${rows} pending contacts (one syncNow, including pulling them back)`,
      () => a.store.syncNow(a.owner),
    );
    const pending = await a.store.pendingCount(a.owner);
    if (pending !== 0) throw new Error(`push left ${pending} rows pending`);

    const b = await openBenchDevice(server, email);
    devices.push(b);
    const pull = await measure(server, b, `pull ${rows} contacts into an empty store (first syncNow)`, () =>
      b.store.syncNow(b.owner),
    );
    const pulled = (b.sql.prepare('SELECT count(*) AS n FROM contacts WHERE user_id = ?').get(b.owner) as { n: number })
      .n;
    if (pulled !== rows) throw new Error(`pull stored ${pulled} of ${rows} rows`);

    // The peer: psql copies the same rows out of the same cluster, and the same number of new rows in.
    const outFile = join(scratch, 'out.csv');
    pull.peer = {
      name: 'psql \\copy (select …) to file',
      ms: psql(
        server,
        `\\copy (select ${columnList}, changed_at from contacts where user_id = '${a.owner}' order by changed_at) to '${outFile}' with (format csv)`,
      ),
    };
    const inFile = join(scratch, 'in.csv');
    const csvCell = (v: unknown) => (v === null ? '' : `"${String(v).replace(/"/g, '""')}"`);
    writeFileSync(
      inFile,
      Array.from({ length: rows }, (_, i) => {
        // Marked as demo rows, so they can be told apart and removed before the next phase.
        const row: Record<string, unknown> = { ...contactRow(i, a.owner), is_demo: 1 };
        return contactColumns.map((c) => csvCell(row[c])).join(',');
      }).join('\n') + '\n',
    );
    push.peer = {
      name: 'psql \\copy contacts from file',
      ms: psql(server, `\\copy contacts (${contactColumns.join(', ')}) from '${inFile}' with (format csv)`),
    };
    psql(server, `delete from contacts where user_id = '${a.owner}' and is_demo = 1`);

    // Encryption on: device A seals and pushes every row again; a third device with the
    // passphrase remembered resolves its key (timed apart), then pulls and opens N sealed rows.
    const passphrase = 'correct horse battery staple';
    const sealedPush = await measure(
      server,
      a,
      `enable encryption: seal and push ${rows} contacts (includes one key derivation)`,
      () => a.store.enableE2EE(a.owner, passphrase),
    );
    const salt = server.sql(`select salt from e2ee_config where user_id = '${a.owner}'`);
    const t0 = performance.now();
    await deriveE2EEKey(passphrase, salt);
    const deriveMs = performance.now() - t0;

    const c = await openBenchDevice(server, email, { secrets: new Map([[e2eePassKey(a.owner), passphrase]]) });
    devices.push(c);
    c.sql.prepare("INSERT INTO sync_meta (key, value) VALUES ('e2ee_on', '1'), ('e2ee_salt', ?)").run(salt);
    const unlock = await measure(server, c, 'resolve the remembered key (key derivation + verifier check)', () =>
      c.store.e2ee.ensure(c.remote, c.owner),
    );
    const sealedPull = await measure(server, c, `pull ${rows} sealed contacts into an empty store and open them`, () =>
      c.store.syncNow(c.owner),
    );
    const opened = (
      c.sql.prepare("SELECT count(*) AS n FROM contacts WHERE user_id = ? AND name LIKE '联系人 %'").get(c.owner) as {
        n: number;
      }
    ).n;
    if (opened !== rows) throw new Error(`sealed pull opened ${opened} of ${rows} rows`);
    sealedPull.peer = {
      name: 'psql \\copy (select … sealed rows) to file',
      ms: psql(
        server,
        `\\copy (select ${columnList}, changed_at from contacts where user_id = '${a.owner}' order by changed_at) to '${outFile}' with (format csv)`,
      ),
    };
    return { rows, deriveMs, phases: [push, pull, sealedPush, unlock, sealedPull] };
  } finally {
    for (const d of devices) d.dispose();
    await server.stop();
    rmSync(scratch, { recursive: true, force: true });
  }
}
