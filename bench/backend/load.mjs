// Many devices against tenvra-server on loopback: each holds a realtime connection and syncs small
// batches at a steady rate, now and then a new device makes a large first sync. Prints throughput,
// p50/p99 of push, pull and realtime delivery, the server's memory and CPU, at several device
// counts and with two server processes on one database; then idle connections (memory per
// connection, join time) and one change fanned out to many subscribers of one owner.
// Bounded: every phase has a fixed count and duration, and everything stops by itself.
//   node bench/backend/load.mjs                  (a few minutes)
//   TENVRA_BENCH_FULL=1 node bench/backend/load.mjs   (10 000 idle connections, more devices)
// Devices get their tokens minted with the server's own secret and a session row each: signing in
// 1 000 devices through the password check would take the run's whole time and trip the sign-in limit.
import { createHmac, randomUUID } from 'node:crypto';
import os from 'node:os';
import { Worker } from 'node:worker_threads';
import WebSocket from 'ws';
import { databaseCpu, processUsage, startPeer, startServer } from './server.mjs';

const full = process.env.TENVRA_BENCH_FULL === '1';
const list = (name, fallback) => (process.env[name] ?? fallback).split(',').filter(Boolean).map(Number);
const deviceCounts = list('TENVRA_LOAD_DEVICES', full ? '100,1000,3000' : '100,1000');
const twoProcessDevices = Number(process.env.TENVRA_LOAD_TWO_PROCESS_DEVICES ?? 1000);
const phaseSeconds = Number(process.env.TENVRA_LOAD_SECONDS ?? (full ? 60 : 20));
// One sync per device every 45 s is the realistic rate; the default compresses it threefold.
const syncEveryMs = Number(process.env.TENVRA_LOAD_SYNC_MS ?? 15_000);
const idleCount = Number(process.env.TENVRA_LOAD_IDLE ?? (full ? 10_000 : 2_000));
const fanoutCount = Number(process.env.TENVRA_LOAD_FANOUT ?? 1_000);
// Any of idle, fanout, bounds, devices, two (processes), comma-separated; all by default.
const phases = new Set((process.env.TENVRA_LOAD_PHASES ?? 'idle,fanout,bounds,devices,two').split(','));
const firstSyncEveryMs = 5_000;
const firstSyncRows = 1_000;

const clock = () => performance.timeOrigin + performance.now();
const pct = (values, p) => {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};
const ms = (v) => (Number.isFinite(v) ? `${v.toFixed(1)} ms` : '—');
const mib = (bytes) => `${(bytes / 1048576).toFixed(0)} MiB`;
const load = () => os.loadavg()[0].toFixed(2);
const sleep = (t) => new Promise((done) => setTimeout(done, t));

const server = await startServer();
const servers = [server];
const secret = server.jwtSecret();

function token(userId, sessionId) {
  const b64 = (o) => Buffer.from(JSON.stringify(o)).toString('base64url');
  const now = Math.floor(Date.now() / 1000);
  const body = `${b64({ alg: 'HS256', typ: 'JWT' })}.${b64({
    iss: `${server.url}/auth/v1`,
    sub: userId,
    aud: 'authenticated',
    role: 'authenticated',
    session_id: sessionId,
    iat: now,
    exp: now + 3600,
  })}`;
  return `${body}.${createHmac('sha256', secret).update(body).digest('base64url')}`;
}

/** `owners` accounts with `perOwner` devices each, each device with its own session and token. */
function makeDevices(owners, perOwner, prefix) {
  const rows = server
    .psql(
      `with u as (insert into auth.users (email, encrypted_password, email_confirmed_at)
         select '${prefix}' || i || '@example.test', 'not a hash', now() from generate_series(1, ${owners}) i
         returning id), s as (insert into auth.sessions (user_id) select u.id from u, generate_series(1, ${perOwner})
         returning id, user_id) select user_id || ' ' || id from s order by user_id`,
    )
    .split('\n');
  return rows.map((line, index) => {
    const [userId, sessionId] = line.split(' ');
    return { index, userId, token: token(userId, sessionId), cursor: '1970-01-01T00:00:00Z', seq: 0 };
  });
}

function headers(device) {
  return {
    apikey: server.anonKey,
    Authorization: `Bearer ${device.token}`,
    'Content-Type': 'application/json',
    Prefer: 'resolution=merge-duplicates,return=minimal',
  };
}

async function push(base, device, rows) {
  const res = await fetch(`${base}/rest/v1/contacts?on_conflict=id`, {
    method: 'POST',
    headers: headers(device),
    body: JSON.stringify(rows),
  });
  await res.arrayBuffer();
  if (res.status !== 201) throw new Error(`push answered ${res.status}`);
}

async function pull(base, device, limit = 1000) {
  const query = `select=*&changed_at=gt.${encodeURIComponent(device.cursor)}&order=changed_at.asc&limit=${limit}`;
  const res = await fetch(`${base}/rest/v1/contacts?${query}`, { headers: headers(device) });
  const rows = await res.json();
  if (res.status !== 200) throw new Error(`pull answered ${res.status}`);
  if (rows.length) device.cursor = rows.at(-1).changed_at;
  return rows.length;
}

function contact(device, n, sent) {
  const stamp = new Date().toISOString();
  return {
    id: `${device.userId}-${device.index}-${n}`,
    user_id: device.userId,
    name: `Contact ${n}`,
    company: 'Company',
    notes: `d${device.index}@${sent}`,
    strength: n % 100,
    created_at: stamp,
    updated_at: stamp,
  };
}

/** A thread holding realtime connections; each request answers with one message. */
function subscriberThread() {
  const worker = new Worker(new URL('./subscribers.mjs', import.meta.url));
  const ask = (message) =>
    new Promise((done, fail) => {
      worker.once('message', (reply) => (reply.error ? fail(new Error(reply.error)) : done(reply)));
      worker.postMessage(message);
    });
  return {
    open: (url, devices) =>
      ask({
        open: {
          url,
          anonKey: server.anonKey,
          devices: devices.map(({ index, userId, token }) => ({ index, userId, token })),
        },
      }),
    join: (prefix, count) => ask({ join: { prefix, count } }),
    collect: () => ask({ collect: true }),
    async close() {
      await ask({ close: true });
      await worker.terminate();
    },
  };
}

function usage() {
  return servers.map((s) => processUsage(s.pid)).reduce((a, b) => ({ rss: a.rss + b.rss, cpu: a.cpu + b.cpu }));
}

/** Devices syncing for a while; with two processes, the two devices of an owner use different ones. */
async function syncPhase(count, processes) {
  const devices = makeDevices(Math.ceil(count / 2), 2, `load-${count}-${processes}-${Date.now()}-`).slice(0, count);
  const bases = servers.slice(0, processes).map((s) => s.url);
  const baseOf = (d) => bases[d.index % bases.length];
  const stats = { push: [], pull: [], delivery: [], firstPush: [], firstPull: [], errors: 0, syncs: 0 };
  const subscribers = subscriberThread();
  await subscribers.open(bases, devices);
  const before = usage();
  const databaseBefore = databaseCpu(server.dataDir);
  const started = performance.now();
  const until = started + phaseSeconds * 1000;
  const syncing = devices.map(async (d) => {
    await sleep(Math.random() * syncEveryMs);
    while (performance.now() < until) {
      try {
        const sent = clock();
        const rows = [0, 1, 2].map(() => contact(d, (d.seq += 1), sent));
        let t = performance.now();
        await push(baseOf(d), d, rows);
        stats.push.push(performance.now() - t);
        t = performance.now();
        await pull(baseOf(d), d);
        stats.pull.push(performance.now() - t);
        stats.syncs += 1;
      } catch {
        stats.errors += 1;
      }
      await sleep(syncEveryMs);
    }
  });
  // A new device of a fresh account now and then: a large first push, then a pull of everything.
  const firsts = (async () => {
    for (let n = 0; performance.now() + firstSyncEveryMs < until; n += 1) {
      await sleep(firstSyncEveryMs);
      const [d] = makeDevices(1, 1, `first-${count}-${processes}-${n}-${Date.now()}-`);
      d.index = 1_000_000 + n;
      try {
        const rows = Array.from({ length: firstSyncRows }, (_, i) => contact(d, i, clock()));
        let t = performance.now();
        await push(baseOf(d), d, rows);
        stats.firstPush.push(performance.now() - t);
        t = performance.now();
        await pull(baseOf(d), d, firstSyncRows);
        stats.firstPull.push(performance.now() - t);
      } catch {
        stats.errors += 1;
      }
    }
  })();
  await Promise.all([...syncing, firsts]);
  const wall = (performance.now() - started) / 1000;
  const after = usage();
  const databaseAfter = databaseCpu(server.dataDir);
  await sleep(500);
  stats.delivery = (await subscribers.collect()).deliveries;
  await subscribers.close();
  const line = [
    `${String(count).padStart(6)} devices, ${processes} process${processes > 1 ? 'es' : ''}:`,
    `${(stats.syncs / wall).toFixed(1)} syncs/s`,
    `push p50 ${ms(pct(stats.push, 50))} p99 ${ms(pct(stats.push, 99))}`,
    `pull p50 ${ms(pct(stats.pull, 50))} p99 ${ms(pct(stats.pull, 99))}`,
    // An owner's two devices use different processes here, so every delivery crosses between them.
    `realtime${processes > 1 ? ' across processes' : ''} p50 ${ms(pct(stats.delivery, 50))} p99 ${ms(pct(stats.delivery, 99))} (${stats.delivery.length})`,
    `errors ${stats.errors}`,
    `server RSS ${mib(after.rss)}, CPU ${(((after.cpu - before.cpu) / wall) * 100).toFixed(0)}% of a core` +
      ` (PostgreSQL ${(((databaseAfter - databaseBefore) / wall) * 100).toFixed(0)}%)`,
    `load ${load()}`,
  ];
  console.log(line.join('  '));
  console.log(
    `${' '.repeat(8)}first syncs of ${firstSyncRows} contacts: push p50 ${ms(pct(stats.firstPush, 50))}, pull p50 ${ms(pct(stats.firstPull, 50))} (${stats.firstPush.length})`,
  );
}

async function idlePhase() {
  const devices = makeDevices(Math.ceil(idleCount / 10), 10, `idle-${Date.now()}-`).slice(0, idleCount);
  const subscribers = subscriberThread();
  const before = usage();
  await subscribers.open(server.url, devices);
  await sleep(1000);
  const after = usage();
  const dbSessions = server.psql("select count(*) from pg_stat_activity where usename = 'tenvra_server'");
  const { joins } = await subscribers.join('realtime:extra', 500);
  console.log(
    `${idleCount} idle realtime connections on one process: ${((after.rss - before.rss) / idleCount / 1024).toFixed(1)} KiB each ` +
      `(RSS ${mib(before.rss)} -> ${mib(after.rss)}), database sessions of the server ${dbSessions}; ` +
      `join p50 ${ms(pct(joins, 50))} p99 ${ms(pct(joins, 99))} (${joins.length} joins), load ${load()}`,
  );
  await subscribers.close();
  await sleep(1000);
}

async function fanoutPhase() {
  const [owner] = makeDevices(1, 1, `fanout-${Date.now()}-`);
  owner.index = 0;
  await push(server.url, owner, [contact(owner, 0, 0)]);
  const update = async () => {
    const started = performance.now();
    const res = await fetch(`${server.url}/rest/v1/contacts?id=eq.${owner.userId}-0-0`, {
      method: 'PATCH',
      headers: { ...headers(owner), Prefer: 'return=minimal' },
      body: JSON.stringify({ name: `changed ${randomUUID()}` }),
    });
    await res.arrayBuffer();
    return { started, write: performance.now() - started };
  };
  const alone = [];
  for (let i = 0; i < 9; i += 1) alone.push((await update()).write);
  const subscribers = subscriberThread();
  const { joins } = await subscribers.open(
    server.url,
    Array.from({ length: fanoutCount }, (_, i) => ({ ...owner, index: i + 1 })),
  );
  const writes = [];
  const deliveries = [];
  // Medians of nine: the writes take a few milliseconds, so one busy moment of the machine shows.
  for (let i = 0; i < 9; i += 1) {
    await subscribers.collect();
    const { started, write } = await update();
    writes.push(write);
    let arrivals = [];
    for (let wait = 0; arrivals.length < fanoutCount && wait < 100; wait += 1) {
      await sleep(50);
      arrivals = arrivals.concat((await subscribers.collect()).arrivals);
    }
    deliveries.push(...arrivals.map((t) => t - (performance.timeOrigin + started)));
    if (arrivals.length < fanoutCount) console.log(`  (only ${arrivals.length} of ${fanoutCount} received a change)`);
  }
  await subscribers.close();
  console.log(
    `one change to ${fanoutCount} subscribers of one owner: delivered p50 ${ms(pct(deliveries, 50))} p99 ${ms(pct(deliveries, 99))}; ` +
      `the write ${ms(pct(writes, 50))} vs ${ms(pct(alone, 50))} with no subscribers (${(pct(writes, 50) / pct(alone, 50)).toFixed(2)}×); ` +
      `${fanoutCount} joins p50 ${ms(pct(joins, 50))} p99 ${ms(pct(joins, 99))}, load ${load()}`,
  );
}

/**
 * What hostile realtime clients can make the server hold: one signed-in socket that joins 300
 * channels and stops reading while its rows change, and ten 1 MiB join messages.
 */
async function boundsPhase() {
  const [owner] = makeDevices(1, 1, `bounds-${Date.now()}-`);
  const url = `${server.url.replace('http', 'ws')}/realtime/v1/websocket?apikey=${server.anonKey}&vsn=2.0.0`;
  const open = async () => {
    const ws = new WebSocket(url);
    ws.on('error', () => {});
    await new Promise((done, fail) => {
      ws.once('open', done);
      ws.once('error', fail);
    });
    return ws;
  };
  const binding = { event: '*', schema: 'public', table: 'contacts', filter: `user_id=eq.${owner.userId}` };
  const join = (ws, topic, extra = {}) =>
    ws.send(
      JSON.stringify([
        topic,
        topic,
        topic,
        'phx_join',
        { config: { postgres_changes: [binding] }, access_token: owner.token, ...extra },
      ]),
    );
  const stalled = await open();
  let replies = 0;
  stalled.on('message', () => (replies += 1));
  for (let i = 0; i < 300; i += 1) join(stalled, `realtime:many-${i}`);
  await sleep(2000);
  const before = usage();
  stalled.pause();
  const notes = 'n'.repeat(100_000);
  for (let i = 0; i < 5; i += 1) await push(server.url, owner, [{ ...contact(owner, i, 0), notes }]);
  await sleep(3000);
  const held = usage().rss - before.rss;
  stalled.terminate();
  await sleep(1000);
  const sockets = await Promise.all(Array.from({ length: 10 }, open));
  const beforeJoins = usage();
  const padding = 'x'.repeat(1024 * 1024 - 1000);
  sockets.forEach((ws, i) => join(ws, `realtime:big-${i}`, { padding }));
  await sleep(3000);
  const joinsHeld = usage().rss - beforeJoins.rss;
  sockets.forEach((ws) => ws.terminate());
  console.log(
    `a socket with 300 channels (${replies} join replies) that stops reading, 5 rows of 100 KB changed: server RSS +${mib(held)}; ` +
      `ten 1 MiB join messages: +${mib(joinsHeld)}, load ${load()}`,
  );
}

try {
  console.log(
    `tenvra-server under load (${os.cpus().length} cores, load ${load()} at start; ${phaseSeconds} s per phase,`,
  );
  console.log(
    `  a sync per device every ${syncEveryMs / 1000} s: ${(45_000 / syncEveryMs).toFixed(1)}× the realistic rate of one per 45 s)`,
  );
  if (phases.has('idle')) await idlePhase();
  if (phases.has('fanout')) await fanoutPhase();
  if (phases.has('bounds')) await boundsPhase();
  if (phases.has('devices')) for (const count of deviceCounts) await syncPhase(count, 1);
  if (phases.has('two')) {
    servers.push(await startPeer(server));
    await syncPhase(twoProcessDevices, 2);
  }
} finally {
  for (const s of servers.slice(1)) await s.stop();
  await server.stop();
}
