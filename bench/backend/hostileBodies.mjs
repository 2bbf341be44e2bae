// Peak memory of tenvra-server for hostile large request bodies, beside a real 10 000-contact push.
// Prints the server's resident peak (VmHWM, reset before each case) per case; asserts nothing.
//   node bench/backend/hostileBodies.mjs
// TENVRA_SERVER_BIN=/path/to/other/tenvra-server runs the same cases against another build.
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { startServer } from './server.mjs';

const MiB = 1024 * 1024;

/** The tenvra-server process serving `dataDir` (a child of the start script). */
function serverPid(dataDir) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const cmd = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
      if (cmd[0].includes('tenvra-server') && cmd.includes(dataDir)) return Number(entry);
    } catch {
      // The process ended while we looked.
    }
  }
  throw new Error('tenvra-server process not found');
}

function memory(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kib = (name) => Number(new RegExp(`${name}:\\s+(\\d+)`).exec(status)?.[1] ?? NaN);
  return { rss: kib('VmRSS') / 1024, peak: kib('VmHWM') / 1024 };
}

// A contact as the app pushes it: every synced column, typical lengths.
function realContact(i, userId, now) {
  return {
    id: `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`,
    user_id: userId,
    name: `Contact number ${i}`,
    role: 'Head of partnerships',
    company: `Company ${i % 97} Ltd`,
    industry: 'Software',
    city: 'Lisbon',
    phone: '+351 912 345 678',
    email: `contact${i}@example.test`,
    notes: 'Met at the conference; follow up about the project and send the deck next week.',
    resource_tags: JSON.stringify(['investor', 'mentor']),
    met_at: '2024-05-01',
    birthday: '1988-04-12',
    preferences: JSON.stringify({ channel: 'email' }),
    strength: i % 100,
    last_contact_at: now,
    interaction_count: i % 13,
    category_id: null,
    is_demo: 0,
    created_at: now,
    updated_at: now,
    deleted_at: null,
  };
}

function wideArray(bytes) {
  const item = '{"id":"x","name":"y"},';
  return `[${item.repeat(Math.floor(bytes / item.length))}{"id":"x"}]`;
}

async function main() {
  const server = await startServer();
  try {
    const pid = serverPid(server.dataDir);
    const signUp = await fetch(`${server.url}/auth/v1/signup`, {
      method: 'POST',
      headers: { apikey: server.anonKey, 'Content-Type': 'application/json' },
      body: JSON.stringify({ email: `bench${Date.now()}@example.test`, password: 'Str0ng pass!' }),
    });
    const session = await signUp.json();
    if (!session.access_token) throw new Error(`sign-up failed: ${JSON.stringify(session)}`);
    const token = session.access_token;
    const userId = session.user.id;
    const now = new Date().toISOString();
    const push = JSON.stringify(Array.from({ length: 10_000 }, (_, i) => realContact(i, userId, now)));
    // End-to-end encryption moves the sealed fields into one base64 envelope: about 4/3 of them, plus a nonce.
    const sealedEstimate = Math.round(push.length * 1.4);
    console.log(
      `10 000-contact push body: ${(push.length / MiB).toFixed(1)} MiB plain, ~${(sealedEstimate / MiB).toFixed(1)} MiB sealed`,
    );
    const cases = [
      [
        'real push, 10 000 contacts',
        'rest/v1/contacts?on_conflict=id',
        push,
        { Prefer: 'resolution=merge-duplicates' },
      ],
      ['30 MiB JSON array to the table API (under its limit)', 'rest/v1/contacts', wideArray(30 * MiB), {}],
      ['48 MiB JSON array to the table API', 'rest/v1/contacts', wideArray(48 * MiB), {}],
      [
        '48 MiB JSON body to sign-in',
        'auth/v1/token?grant_type=password',
        `{"email":"a@example.test","password":"x","pad":${wideArray(48 * MiB)}}`,
        {},
      ],
      ['16 MiB JSON array to sign-up', 'auth/v1/signup', wideArray(16 * MiB), {}],
    ];
    console.log(`idle: ${memory(pid).rss.toFixed(0)} MiB resident`);
    for (const [name, path, body, extra] of cases) {
      writeFileSync(`/proc/${pid}/clear_refs`, '5');
      const before = memory(pid).rss;
      const started = performance.now();
      let status;
      try {
        const res = await fetch(`${server.url}/${path}`, {
          method: 'POST',
          headers: {
            apikey: server.anonKey,
            Authorization: `Bearer ${token}`,
            'Content-Type': 'application/json',
            ...extra,
          },
          body,
        });
        status = res.status;
        await res.arrayBuffer();
      } catch (e) {
        status = `connection closed (${e.cause?.code ?? e.message})`;
      }
      const ms = performance.now() - started;
      const { peak } = memory(pid);
      console.log(
        `${name} (${(body.length / MiB).toFixed(1)} MiB): status ${status}, peak ${peak.toFixed(0)} MiB ` +
          `(+${(peak - before).toFixed(0)} MiB over ${before.toFixed(0)} MiB), ${ms.toFixed(0)} ms`,
      );
    }
  } finally {
    await server.stop();
  }
}

await main();
