// The backend's sync paths beside psql on the same cluster: upsert of N contacts in one request,
// select of N since a changed_at cursor, and one change delivered to many realtime subscribers.
// Quick by default (one run); TENVRA_BENCH_FULL=1 takes the median of five runs.
//   node bench/backend/run.mjs
import { writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createClient } from '@supabase/supabase-js';
import WebSocket from 'ws';
import { median } from '../../test/kit/stats.mjs';
import { startServer } from './server.mjs';

const full = process.env.TENVRA_BENCH_FULL === '1';
const rowCount = Number(process.env.TENVRA_BENCH_ROWS ?? 10_000);
const subscriberCount = Number(process.env.TENVRA_BENCH_SUBSCRIBERS ?? 200);
const runs = full ? 5 : 1;
// supabase-js gathers an upsert's column names with a concat per row (quadratic in the rows), so
// its own line uses a sync-sized batch unless asked for the full size.
const clientBatch = full ? rowCount : Math.min(rowCount, 1000);
const columns = ['id', 'user_id', 'name', 'company', 'city', 'email', 'notes', 'strength', 'created_at', 'updated_at'];

const fmt = (ms) => `${ms.toFixed(0)} ms`;

function contacts(userId, prefix, run) {
  const now = new Date().toISOString();
  return Array.from({ length: rowCount }, (_, i) => ({
    id: `${prefix}-${i}`,
    user_id: userId,
    name: `Contact ${i} (run ${run})`,
    company: `Company ${i % 97}`,
    city: 'Lisbon',
    email: `c${i}@example.test`,
    notes: 'Met at the conference; follow up about the project. '.repeat(2),
    strength: i % 100,
    created_at: now,
    updated_at: now,
  }));
}

// The statements the server runs, as the signed-in user with row-level security on.
function asUser(claims) {
  return `begin;
select set_config('role', 'authenticated', true), set_config('request.jwt.claims', '${JSON.stringify(claims)}', true),
       set_config('request.jwt.claim.sub', '${claims.sub}', true);
`;
}

function upsertSql(claims, bodyFile) {
  const cols = columns.map((c) => `"${c}"`).join(', ');
  const sets = columns
    .filter((c) => c !== 'id')
    .map((c) => `"${c}" = excluded."${c}"`)
    .join(', ');
  return `${asUser(claims)}\\set body \`cat ${bodyFile}\`
insert into public.contacts (${cols}) select ${cols} from json_populate_recordset(null::public.contacts, :'body'::json)
  on conflict ("id") do update set ${sets} returning *;
commit;
`;
}

function pullSql(claims, cursor) {
  return `${asUser(claims)}select coalesce(json_agg(_r), '[]')::text, count(*) from (select * from public.contacts
  where changed_at > '${cursor}' order by changed_at asc limit ${rowCount}) _r;
commit;
`;
}

function updateSql(claims, name) {
  return `${asUser(claims)}update public.contacts set name = '${name}' where id = 'psql-0';
commit;
`;
}

async function subscribe(server, token, userId, index) {
  const ws = new WebSocket(
    `${server.url.replace('http', 'ws')}/realtime/v1/websocket?apikey=${server.anonKey}&vsn=2.0.0`,
  );
  await new Promise((done, fail) => {
    ws.once('open', done);
    ws.once('error', fail);
  });
  const topic = `realtime:bench-${index}`;
  let onChange = () => {};
  const joined = new Promise((done, fail) => {
    ws.on('message', (data) => {
      const [, ref, , event, payload] = JSON.parse(String(data));
      if (event === 'phx_reply' && ref === '1') (payload.status === 'ok' ? done : fail)(payload);
      if (event === 'postgres_changes') onChange(payload);
    });
  });
  const change = { event: '*', schema: 'public', table: 'contacts', filter: `user_id=eq.${userId}` };
  ws.send(
    JSON.stringify(['1', '1', topic, 'phx_join', { config: { postgres_changes: [change] }, access_token: token }]),
  );
  await joined;
  return {
    next: () => new Promise((done) => (onChange = done)),
    close: () => ws.close(),
  };
}

const server = await startServer();
const work = mkdtempSync(join(tmpdir(), 'tenvra-bench-sql-'));
try {
  const client = createClient(server.url, server.anonKey, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: WebSocket },
  });
  const { data, error } = await client.auth.signUp({
    email: `bench${Date.now()}@example.test`,
    password: 'Bench pass 1!',
  });
  if (error || !data.session) throw new Error(`sign-up failed: ${error?.message}`);
  const token = data.session.access_token;
  const userId = data.user.id;
  const claims = JSON.parse(Buffer.from(token.split('.')[1], 'base64url').toString());

  const push = { server: [], psql: [], client: [], handler: [] };
  const pull = { server: [], psql: [], handler: [] };
  const sides = {
    async server(run) {
      const cursor = server.psql('select now()');
      const rows = contacts(userId, 'server', run);
      // The wire supabase-js sends for upsert(rows, { onConflict: 'id' }), sent by fetch: the
      // client library's own cost is measured apart below.
      const query = new URLSearchParams({ on_conflict: 'id', columns: columns.map((c) => `"${c}"`).join(',') });
      let started = performance.now();
      const res = await fetch(`${server.url}/rest/v1/contacts?${query}`, {
        method: 'POST',
        headers: {
          apikey: server.anonKey,
          Authorization: `Bearer ${token}`,
          'Content-Type': 'application/json',
          'Content-Profile': 'public',
          Prefer: 'resolution=merge-duplicates',
        },
        body: JSON.stringify(rows),
      });
      await res.text();
      push.server.push(performance.now() - started);
      if (res.status !== 201) throw new Error(`upsert answered ${res.status}`);
      // The server logs each request just after answering it; give the line a moment to arrive.
      await new Promise((done) => setTimeout(done, 200));
      push.handler.push(server.handlerMs('POST', '/rest/v1/contacts'));
      started = performance.now();
      const down = await client
        .from('contacts')
        .select('*')
        .gt('changed_at', cursor)
        .order('changed_at')
        .limit(rowCount);
      pull.server.push(performance.now() - started);
      if (down.error || down.data.length !== rowCount)
        throw new Error(`pull returned ${down.data?.length} rows: ${down.error?.message}`);
      await new Promise((done) => setTimeout(done, 200));
      pull.handler.push(server.handlerMs('GET', '/rest/v1/contacts'));
      const batch = contacts(userId, 'client', run).slice(0, clientBatch);
      started = performance.now();
      const up = await client.from('contacts').upsert(batch, { onConflict: 'id' });
      push.client.push(performance.now() - started);
      if (up.error) throw new Error(`upsert failed: ${up.error.message}`);
    },
    async psql(run) {
      const cursor = server.psql('select now()');
      const bodyFile = join(work, 'rows.json');
      writeFileSync(bodyFile, JSON.stringify(contacts(userId, 'psql', run)));
      writeFileSync(join(work, 'push.sql'), upsertSql(claims, bodyFile));
      push.psql.push(server.psqlFile(join(work, 'push.sql')));
      writeFileSync(join(work, 'pull.sql'), pullSql(claims, cursor));
      pull.psql.push(server.psqlFile(join(work, 'pull.sql')));
    },
  };
  // Each side writes its own rows, so both insert in the first run and update in the later ones.
  const order = process.env.TENVRA_BENCH_PSQL_FIRST === '1' ? ['psql', 'server'] : ['server', 'psql'];
  for (let run = 0; run < runs; run += 1) for (const side of order) await sides[side](run);

  const subscribers = [];
  let started = performance.now();
  for (let i = 0; i < subscriberCount; i += 1) subscribers.push(subscribe(server, token, userId, i));
  const joined = await Promise.all(subscribers);
  const joinMs = performance.now() - started;
  const fanout = [];
  const writeOnly = [];
  for (let run = 0; run < runs; run += 1) {
    const received = Promise.all(joined.map((s) => s.next()));
    started = performance.now();
    await client
      .from('contacts')
      .update({ name: `changed ${run}` })
      .eq('id', 'server-0');
    writeOnly.push(performance.now() - started);
    await received;
    fanout.push(performance.now() - started);
  }
  joined.forEach((s) => s.close());
  writeFileSync(join(work, 'update.sql'), updateSql(claims, 'changed by psql'));
  const updatePsql = Array.from({ length: runs }, () => server.psqlFile(join(work, 'update.sql')));

  const line = (label, ms, peer, goal) => {
    const ratio = ms / peer;
    const goalText = goal
      ? `   goal ≤ ${goal.ms} ms and ≤ ${goal.ratio}×: ${ms <= goal.ms && ratio <= goal.ratio ? 'met' : 'NOT met'}`
      : '';
    console.log(
      `${label.padEnd(44)} ${fmt(ms).padStart(8)}   psql ${fmt(peer).padStart(8)}   ratio ${ratio.toFixed(2)}×${goalText}`,
    );
  };
  console.log(
    `backend sync paths (${rowCount} rows, ${subscriberCount} subscribers, ${runs === 1 ? 'one run' : `median of ${runs}`})`,
  );
  line(`push: upsert ${rowCount} contacts, one request`, median(push.server), median(push.psql), {
    ms: 1000,
    ratio: 2,
  });
  console.log(`  (server's own handler time: ${fmt(median(push.handler))}, the rest is HTTP and the client)`);
  console.log(
    `  (the same upsert through supabase-js, ${clientBatch} rows: ${fmt(median(push.client))}; see the note on its column gathering)`,
  );
  line(`pull: ${rowCount} contacts since a changed_at cursor`, median(pull.server), median(pull.psql), {
    ms: 1000,
    ratio: 2,
  });
  console.log(
    `  (server's own handler time: ${fmt(median(pull.handler))}, the rest is HTTP and parsing 10 000 rows in supabase-js)`,
  );
  line(`realtime: one change to ${subscriberCount} subscribers`, median(fanout), median(updatePsql));
  console.log(
    `  (the write alone through the server: ${fmt(median(writeOnly))}; ${subscriberCount} joins took ${fmt(joinMs)};`,
  );
  console.log('   psql times are whole psql runs: start, connect, the same statements as the signed-in user, exit)');
} finally {
  rmSync(work, { recursive: true, force: true });
  await server.stop();
}
