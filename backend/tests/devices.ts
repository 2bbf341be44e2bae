// Devices for sync tests: each a real local store with its own backend client, signed in to one
// account on tenvra-server, whose requests a test can count, hold back or fail.
import { expect, vi } from 'vitest';
import { openKitDevice, type KitDevice } from '../../test/kit/devices';
import { goodPassword, type TestServer } from './serverHarness';

export { memorySecrets } from '../../test/kit/devices';

export interface Device extends KitDevice {
  /** Requests this device sent, as "METHOD path". */
  requests: string[];
  /** While set, every request of this device fails as if offline. */
  offline: { on: boolean };
  /** Decide per request whether it fails before reaching the server, or after (its reply lost). */
  faults: { before: () => boolean; after: () => boolean };
  /** Runs once, before the next request matching "METHOD path" goes out. */
  before(request: string, action: () => Promise<void>): void;
}

/** Signs in (signing up first when asked) and opens a fresh local store in cloud mode. */
export async function openDevice(
  server: TestServer,
  email: string,
  options: { signUp?: boolean; secrets?: Map<string, string> } = {},
): Promise<Device> {
  const requests: string[] = [];
  const offline = { on: false };
  const hooks = new Map<string, () => Promise<void>>();
  const faults = { before: () => false, after: () => false };
  const countingFetch: typeof fetch = async (input, init) => {
    const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url);
    const request = `${init?.method ?? 'GET'} ${url.pathname}`;
    requests.push(request);
    const hook = hooks.get(request);
    if (hook) {
      hooks.delete(request);
      await hook();
    }
    if (offline.on || faults.before()) throw new TypeError('fetch failed');
    const response = await fetch(input, init);
    if (faults.after()) {
      await response.arrayBuffer();
      throw new TypeError('fetch failed');
    }
    return response;
  };
  const device = await openKitDevice(server, email, { ...options, fetch: countingFetch });
  return {
    ...device,
    requests,
    offline,
    faults,
    before: (request, action) => void hooks.set(request, action),
  };
}

/**
 * Signs the device's backend client out (locally, even offline) and in to another account; the
 * local store stays the same, as when two people take turns on one machine.
 */
export async function switchAccount(d: Device, email: string): Promise<void> {
  await d.backend.signOut().catch(() => undefined);
  const signed = await d.backend.signInWithPassword(email, goodPassword);
  if (signed.error) throw new Error(`sign-in failed: ${signed.error.message}`);
  d.owner = (await d.backend.getSession())!.user.id;
}

/** Waits for the background synchronisation a write started. */
export async function idle(d: Device): Promise<void> {
  await vi.waitFor(() => expect(d.store.syncStatus().syncing).toBe(false), { timeout: 10_000 });
}

/** One synchronisation of the device's own, after any background one has finished. */
export async function sync(d: Device): Promise<boolean> {
  await idle(d);
  return d.store.syncNow(d.owner);
}
