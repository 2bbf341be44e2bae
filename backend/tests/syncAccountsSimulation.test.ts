// A seeded, reproducible run of three devices and two accounts against tenvra-server: writes on
// every device, synchronisations left in flight, encryption enabled, unlocked, disabled and
// re-keyed on any device at any moment (also while a push or pull is under way), one device
// taken in turns by both accounts (signing out while offline too), categories deleted while
// another device assigns them, skewed clocks and failing requests. After every step PostgreSQL
// is read directly: nothing personal of an encrypted account is in the clear and nothing of one
// account sits under the other. Every so often everything settles and each device must equal
// the server, and each row be some device's last write.
// SIM_STEPS, SIM_SEED and SIM_SEEDS (a comma list) run it longer or differently; bench/sync runs
// the long form.
import { afterAll, beforeAll, expect, it, vi } from 'vitest';
import { openDevice, switchAccount, type Device } from './devices';
import { newEmail, startServer, type TestServer } from './serverHarness';
import {
  checkServerAlways,
  checkSettled,
  localRows,
  mulberry32,
  simTables,
  type SimAccount,
  type SimTable,
} from './simWorld';

const steps = Number(process.env.SIM_STEPS ?? 120);
const seeds = (process.env.SIM_SEEDS ?? process.env.SIM_SEED ?? '7,20261216').split(',').map(Number);
const settleEvery = Number(process.env.SIM_SETTLE_EVERY ?? 60);

let server: TestServer;
beforeAll(async () => {
  server = await startServer();
});
afterAll(async () => {
  await server?.stop();
});

type Row = Record<string, unknown>;
const fields = ['name', 'role', 'company', 'city', 'notes', 'phone'] as const;

async function idleOf(d: Device) {
  await vi.waitFor(() => expect(d.store.syncStatus().syncing).toBe(false), { timeout: 20_000 });
}

it.each(seeds)(
  `keeps three devices, two accounts and the server in step over ${steps} steps (seed %i)`,
  async (seed) => {
    const rand = mulberry32(seed);
    const pick = <T>(list: readonly T[]): T => list[Math.floor(rand() * list.length)];
    const accounts: SimAccount[] = [];
    for (let i = 0; i < 2; i++)
      accounts.push({ email: newEmail(), id: '', passphrase: `口令 ${seed} ${i}`, sealedSince: null });
    const first = await openDevice(server, accounts[0].email, { signUp: true });
    const other = await openDevice(server, accounts[1].email, { signUp: true });
    accounts[0].id = first.owner;
    accounts[1].id = other.owner;
    const second = await openDevice(server, accounts[0].email);
    // The third device starts on the second account and later takes turns with the first.
    const devices = [first, second, other];
    const accountOf = (d: Device) => accounts.find((a) => a.id === d.owner)!;
    const ids = new Map<string, { contacts: string[]; categories: string[] }>(
      accounts.map((a) => [a.id, { contacts: [], categories: [] }]),
    );
    const idsOf = new Map<string, string>();
    const watch = { seenUpTo: '-infinity' };

    // Each device's last write of each row, found by comparing its pending rows before and after.
    const lastWrites = new Map<Device, Map<string, Row>>(devices.map((d) => [d, new Map()]));
    const seen = new Map<Device, Map<string, string>>(devices.map((d) => [d, new Map()]));
    // Every version of every row each device held, for the message of a failed check.
    const history = new Map<string, string[]>();
    const lastHeld = new Map<string, string>();
    let stepNow = -1;
    const remember = () => {
      for (const d of devices) {
        for (const table of ['contacts'] as const) {
          for (const r of d.sql.prepare(`SELECT * FROM ${table}`).all() as Row[]) {
            const text = `${String(r.synced)} ${String(r.strength)} ${String(r.company)} ${String(r.phone)} ${String(r.updated_at)}`;
            const k = `${devices.indexOf(d)}:${String(r.id)}`;
            if (lastHeld.get(k) === text) continue;
            lastHeld.set(k, text);
            const list = history.get(String(r.id)) ?? [];
            list.push(`step ${stepNow} dev ${devices.indexOf(d)} synced=${text}`);
            history.set(String(r.id), list);
          }
        }
      }
      for (const d of devices) {
        for (const table of Object.keys(simTables) as SimTable[]) {
          for (const a of accounts) {
            for (const [id, row] of localRows(d, table, a.id, 'AND synced = 0')) {
              const key = `${table}:${id}`;
              const text = JSON.stringify(row);
              if (seen.get(d)!.get(key) === text) continue;
              seen.get(d)!.set(key, text);
              lastWrites.get(d)!.set(key, row);
            }
          }
        }
      }
    };
    // A row pending under an account its device is not signed in to cannot reach the server yet.
    const heldElsewhere = (key: string) => {
      const [table, id] = key.split(':') as [SimTable, string];
      return devices.some((d) =>
        accounts.some(
          (a) =>
            a.id !== d.owner && localRows(d, table, a.id, `AND synced = 0 AND ${simTables[table]} = '${id}'`).size > 0,
        ),
      );
    };

    let failing = false;
    for (const d of devices) {
      d.faults.before = () => failing && rand() < 0.12;
      d.faults.after = () => failing && rand() < 0.08;
    }
    const inFlight: Promise<unknown>[] = [];
    const later = (p: Promise<unknown>) => inFlight.push(p.catch(() => undefined));
    let clockSkewMs = 0;

    const encryptionAction = async (d: Device, r: number) => {
      const account = accountOf(d);
      const store = d.store;
      let run: () => Promise<void>;
      note(d, `encryption r=${r.toFixed(2)}`);
      if (r < 0.35) run = () => store.enableE2EE(d.owner, account.passphrase);
      else if (r < 0.65) run = () => store.unlockE2EE(d.owner, account.passphrase);
      else if (r < 0.85) run = () => store.disableE2EE(d.owner);
      else {
        // Re-key: off, then on again with a new passphrase.
        const next = `口令 ${seed} ${Math.floor(rand() * 1e9)}`;
        run = async () => {
          await store.disableE2EE(d.owner);
          try {
            await store.enableE2EE(d.owner, next);
          } finally {
            // The configuration may stand even when the closing sync failed: the device that
            // made it remembers the passphrase it used.
            if (d.secrets.get(`tenvra_e2ee_pass_${d.owner}`) === next) account.passphrase = next;
          }
        };
      }
      // Sometimes started while a synchronisation of this device is still under way.
      if (rand() < 0.5) later(run());
      else await run().catch(() => undefined);
    };

    // The last steps, named, for the message of a failed check.
    const trail: string[] = [];
    const note = (d: Device, what: string) => {
      trail.push(`#${devices.indexOf(d)}@${accountOf(d) === accounts[0] ? 'A' : 'B'} ${what}`);
      if (trail.length > 400) trail.shift();
    };
    const act = async (d: Device, step: number) => {
      const mine = ids.get(d.owner)!;
      const r = rand();
      note(d, `step ${step} r=${r.toFixed(2)}`);
      if (r < 0.18 || mine.contacts.length === 0) {
        const id = crypto.randomUUID();
        mine.contacts.push(id);
        idsOf.set(id, d.owner);
        await d.store.createContact(d.owner, { id, name: `人${step}`, company: `公司${step}` });
      } else if (r < 0.42) {
        await d.store.updateContact(d.owner, pick(mine.contacts), {
          [pick(fields)]: `值${step}`,
          strength: Math.floor(rand() * 100),
        });
      } else if (r < 0.48) {
        const id = crypto.randomUUID();
        mine.categories.push(id);
        idsOf.set(id, d.owner);
        await d.store.createCategory(d.owner, { id, name: `类${step}`, color: '#5856d6', sort: step });
      } else if (r < 0.52 && mine.categories.length) {
        await d.store.updateCategory(d.owner, pick(mine.categories), { name: `改名${step}` });
      } else if (r < 0.56 && mine.categories.length) {
        // Deleted here while another device may be assigning contacts to it.
        const id = pick(mine.categories);
        const peer = devices.find((p) => p !== d && p.owner === d.owner);
        await d.store.deleteCategory(d.owner, id);
        if (peer) await peer.store.bulkAssignCategory(peer.owner, [pick(mine.contacts)], id);
      } else if (r < 0.62 && mine.categories.length) {
        await d.store.bulkAssignCategory(d.owner, [pick(mine.contacts), pick(mine.contacts)], pick(mine.categories));
      } else if (r < 0.67) {
        await d.store.setReminder(d.owner, pick(mine.contacts), {
          frequency_days: pick([7, 14, 30, 60, 90]),
          enabled: rand() < 0.7 ? 1 : 0,
        });
      } else if (r < 0.77) {
        later(d.store.syncNow(d.owner));
      } else if (r < 0.85) {
        await d.store.syncNow(d.owner).catch(() => false);
      } else if (r < 0.95) {
        await encryptionAction(d, rand());
      } else if (d === other && !d.offline.on) {
        // The two accounts take turns on this device; the sign-out may find the network gone.
        await Promise.all(inFlight.splice(0));
        await idleOf(d);
        const next = accounts.find((a) => a.id !== d.owner)!;
        if (rand() < 0.5) d.offline.on = true;
        await d.backend.signOut().catch(() => undefined);
        d.offline.on = false;
        // Signing in is not what this run tests: it goes through even in a failing phase.
        const wasFailing = failing;
        failing = false;
        await switchAccount(d, next.email).finally(() => (failing = wasFailing));
        await d.store.load(d.owner).catch(() => undefined);
      } else {
        await d.store.syncNow(d.owner).catch(() => false);
      }
    };

    const settle = async (label: string) => {
      failing = false;
      clockSkewMs = 0;
      for (const d of devices) d.offline.on = false;
      await Promise.all(inFlight.splice(0));
      for (let round = 0; round < 5; round++) {
        for (const d of devices) {
          await idleOf(d);
          if (d.store.getE2EE().enabled && !d.store.getE2EE().unlocked)
            await d.store.unlockE2EE(d.owner, accountOf(d).passphrase).catch(() => undefined);
          await d.store.syncNow(d.owner).catch(() => false);
        }
      }
      remember();
      for (const d of devices) expect(await d.store.pendingCount(d.owner), `${label}: pending`).toBe(0);
      try {
        await checkSettled(server, devices, accounts, lastWrites, heldElsewhere);
      } catch (error) {
        const id = /contacts:([0-9a-f-]+)/.exec(String(error))?.[1] ?? '';
        throw new Error(
          `${String(error)}\nhistory:\n${(history.get(id) ?? []).join('\n')}\nlast steps:\n${trail.join('\n')}`,
        );
      }
    };

    vi.useFakeTimers({ toFake: ['Date'], shouldAdvanceTime: true });
    try {
      for (let step = 0; step < steps; step++) {
        const phase = (step % settleEvery) / settleEvery;
        failing = phase > 0.2 && phase < 0.45;
        second.offline.on = phase > 0.5 && phase < 0.65;
        clockSkewMs = phase > 0.3 && phase < 0.8 ? Math.round((rand() - 0.5) * 20 * 60_000) : 0;
        const d = pick(devices);
        stepNow = step;
        if (clockSkewMs) vi.setSystemTime(Date.now() + clockSkewMs);
        try {
          await act(d, step);
        } finally {
          if (clockSkewMs) vi.setSystemTime(Date.now() - clockSkewMs);
        }
        remember();
        try {
          checkServerAlways(server, accounts, idsOf, watch, step);
        } catch (error) {
          throw new Error(`${String(error)}\nlast steps:\n${trail.join('\n')}`);
        }
        if (steps >= 1000 && (step + 1) % 1000 === 0) console.log(`[sim] seed ${seed}: ${step + 1} steps checked`);
        if ((step + 1) % settleEvery === 0) {
          await settle(`step ${step}`);
          remember();
        }
      }
      await settle('end');
    } finally {
      vi.useRealTimers();
      failing = false;
      await Promise.all(inFlight.splice(0));
      for (const d of devices) {
        await idleOf(d).catch(() => undefined);
        d.dispose();
      }
    }
  },
  Math.max(600_000, steps * 1_000),
);
