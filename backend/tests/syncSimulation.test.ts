// A seeded, reproducible run of two devices of one account against tenvra-server: interleaved
// creates, edits, deletions and category changes, synchronisations started while writes land,
// requests failing on the way there and back, skewed clocks, a device offline for a while, and
// encryption switched on midway. After a final quiet synchronisation both devices and the server
// hold the same rows, and every row is the version of the last write one of the devices made.
// SIM_STEPS and SIM_SEED run it longer or differently (bench/sync runs more steps).
import { afterAll, beforeAll, expect, it, vi } from 'vitest';
import { openDevice, type Device } from './devices';
import { newEmail, startServer, type TestServer } from './serverHarness';
import { mulberry32 } from './simWorld';

const steps = Number(process.env.SIM_STEPS ?? 300);
const seed = Number(process.env.SIM_SEED ?? 20261215);

let server: TestServer;
beforeAll(async () => {
  server = await startServer();
});
afterAll(async () => {
  await server?.stop();
});

type Row = Record<string, unknown>;
const tables = { contacts: 'id', rel_categories: 'id', reminders: 'contact_id' } as const;
type Table = keyof typeof tables;

function rows(d: Device, table: Table, where = ''): Map<string, Row> {
  const out = new Map<string, Row>();
  for (const r of d.sql.prepare(`SELECT * FROM ${table} ${where}`).all() as Row[]) {
    const { synced: _synced, ...rest } = r;
    out.set(String(r[tables[table]]), rest);
  }
  return out;
}

it(`keeps two devices and the server in step over ${steps} random steps (seed ${seed})`, async () => {
  const rand = mulberry32(seed);
  const pick = <T>(list: readonly T[]): T => list[Math.floor(rand() * list.length)];
  const email = newEmail();
  const a = await openDevice(server, email, { signUp: true });
  const b = await openDevice(server, email);
  const both = [a, b];
  // The version of each row after the last write each device made to it.
  const written = new Map<Device, Map<string, Row>>(both.map((d) => [d, new Map()]));
  const remember = (d: Device) => {
    for (const table of Object.keys(tables) as Table[]) {
      for (const [id, row] of rows(d, table, 'WHERE synced = 0')) written.get(d)!.set(`${table}:${id}`, row);
    }
  };
  let failing = 0;
  for (const d of both) {
    d.faults.before = () => failing > 0 && rand() < 0.15;
    d.faults.after = () => failing > 0 && rand() < 0.1;
  }
  const contactIds: string[] = [];
  const categoryIds: string[] = [];
  const fields = ['name', 'role', 'company', 'city', 'notes', 'phone'] as const;
  const passphrase = 'simulated passphrase';
  let clockSkewMs = 0;

  const pending: Promise<unknown>[] = [];
  const act = async (d: Device, step: number) => {
    const r = rand();
    if (clockSkewMs) vi.setSystemTime(Date.now() + clockSkewMs);
    try {
      if (r < 0.2 || contactIds.length === 0) {
        const id = crypto.randomUUID();
        contactIds.push(id);
        await d.store.createContact(d.owner, { id, name: `人${step}` });
      } else if (r < 0.5) {
        const id = pick(contactIds);
        // A row created on the other device may not have arrived here yet; then the write changes nothing.
        await d.store.updateContact(d.owner, id, { [pick(fields)]: `值${step}`, strength: Math.floor(rand() * 100) });
      } else if (r < 0.58) {
        const id = crypto.randomUUID();
        categoryIds.push(id);
        await d.store.createCategory(d.owner, { id, name: `类${step}`, color: '#5856d6', sort: step });
      } else if (r < 0.64 && categoryIds.length) {
        await d.store.updateCategory(d.owner, pick(categoryIds), { name: `改名${step}` });
      } else if (r < 0.68 && categoryIds.length) {
        await d.store.deleteCategory(d.owner, pick(categoryIds));
      } else if (r < 0.76 && categoryIds.length) {
        await d.store.bulkAssignCategory(d.owner, [pick(contactIds), pick(contactIds)], pick(categoryIds));
      } else if (r < 0.82) {
        await d.store.setReminder(d.owner, pick(contactIds), {
          frequency_days: pick([7, 14, 30, 60, 90]),
          enabled: rand() < 0.7 ? 1 : 0,
        });
      } else if (r < 0.92) {
        // A synchronisation started while later writes land.
        pending.push(d.store.syncNow(d.owner).catch(() => false));
      } else {
        await d.store.syncNow(d.owner).catch(() => false);
      }
    } finally {
      if (clockSkewMs) vi.setSystemTime(Date.now() - clockSkewMs);
    }
    remember(d);
  };

  vi.useFakeTimers({ toFake: ['Date'], shouldAdvanceTime: true });
  try {
    for (let step = 0; step < steps; step++) {
      const phase = step / steps;
      failing = phase > 0.2 && phase < 0.45 ? 1 : 0;
      b.offline.on = phase > 0.5 && phase < 0.65;
      clockSkewMs = phase > 0.3 && phase < 0.8 ? Math.round((rand() - 0.5) * 20 * 60_000) : 0;
      if (step === Math.floor(steps * 0.6)) {
        await vi.waitFor(() => expect(a.store.syncStatus().syncing).toBe(false), { timeout: 10_000 });
        await a.store.enableE2EE(a.owner, passphrase);
      }
      if (step === Math.floor(steps * 0.75)) {
        await vi.waitFor(() => expect(b.store.syncStatus().syncing).toBe(false), { timeout: 10_000 });
        await b.store.unlockE2EE(b.owner, passphrase).catch(() => undefined);
      }
      await act(rand() < 0.5 ? a : b, step);
    }
  } finally {
    vi.useRealTimers();
    failing = 0;
    b.offline.on = false;
  }
  await Promise.all(pending);
  if (!b.store.getE2EE().unlocked) await b.store.unlockE2EE(b.owner, passphrase).catch(() => undefined);

  // Quiet synchronisations until nothing is pending and nothing new arrives.
  for (let round = 0; round < 6; round++) {
    for (const d of both) {
      await vi.waitFor(() => expect(d.store.syncStatus().syncing).toBe(false), { timeout: 10_000 });
      await d.store.syncNow(d.owner);
    }
  }
  for (const d of both) expect(await d.store.pendingCount(d.owner)).toBe(0);

  for (const table of Object.keys(tables) as Table[]) {
    const onA = rows(a, table);
    const onB = rows(b, table);
    expect([...onB.entries()].sort()).toEqual([...onA.entries()].sort());
    // The server holds the same set of rows.
    const serverIds = server.sql(
      `select coalesce(string_agg(${tables[table]}, ',' order by ${tables[table]}), '') from ${table} where user_id = '${a.owner}'`,
    );
    expect(serverIds).toBe([...onA.keys()].sort().join(','));
    // No write is lost unless a later write to the same row, from the other device, won.
    for (const [id, row] of onA) {
      const candidates = both.map((d) => written.get(d)!.get(`${table}:${id}`)).filter(Boolean);
      if (candidates.length === 0) continue; // created by the server (preset categories)
      // A contact assigned to a category that the other device deleted meanwhile loses it (with
      // a new stamp) when the deletion is pulled; that version is no device's own write.
      const lostCategory = candidates.some(
        (c) =>
          table === 'contacts' &&
          row.category_id === null &&
          rows(a, 'rel_categories', `WHERE id = '${String(c!.category_id)}' AND deleted_at IS NOT NULL`).size === 1 &&
          JSON.stringify({ ...c, category_id: null, updated_at: row.updated_at }) === JSON.stringify(row),
      );
      if (!lostCategory) expect(candidates, `${table} ${id}`).toContainEqual(row);
    }
  }
  for (const d of both) d.dispose();
}, 300_000);
