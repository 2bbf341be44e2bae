// A device for the sync benchmark: the test kit's device (a real local store signed in to
// tenvra-server) with every request and every bridge call timed.
import type { InvokeFn } from '../../data/bridge';
import type { Remote } from '../../data/syncRemote';
import { openKitDevice, type KitDevice } from '../../test/kit/devices';

export interface Timing {
  what: string;
  ms: number;
}

export interface BenchDevice extends KitDevice {
  remote: Remote;
  /** Requests as "METHOD path" with their time seen from the client, since the last `reset`. */
  requests: Timing[];
  /** Bridge calls ("select …", "execute …") with their time, since the last `reset`. */
  bridgeCalls: Timing[];
  reset(): void;
}

const shortSql = (sql: unknown) => String(sql).replace(/\s+/g, ' ').trim().slice(0, 48);

export async function openBenchDevice(
  server: { url: string; anonKey: string },
  email: string,
  options: { signUp?: boolean; secrets?: Map<string, string> } = {},
): Promise<BenchDevice> {
  const requests: Timing[] = [];
  const bridgeCalls: Timing[] = [];
  const timedFetch: typeof fetch = async (input, init) => {
    const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url);
    const t0 = performance.now();
    const response = await fetch(input, init);
    // The body is part of the request's cost: read it here, hand back a copy.
    const body = await response.arrayBuffer();
    requests.push({ what: `${init?.method ?? 'GET'} ${url.pathname}`, ms: performance.now() - t0 });
    // A 204 (an update that returns nothing) must be rebuilt without a body.
    const noBody = [101, 204, 205, 304].includes(response.status);
    return new Response(noBody ? null : body, {
      status: response.status,
      statusText: response.statusText,
      headers: response.headers,
    });
  };
  const timed =
    (invoke: InvokeFn): InvokeFn =>
    async (cmd, args) => {
      const t0 = performance.now();
      try {
        return await invoke(cmd, args);
      } finally {
        const sql = (args as Record<string, unknown> | undefined)?.query;
        bridgeCalls.push({
          what: `${cmd.replace(/^plugin:sql\|/, '')} ${shortSql(sql ?? '')}`,
          ms: performance.now() - t0,
        });
      }
    };
  const device = await openKitDevice(server, email, { ...options, fetch: timedFetch, wrapInvoke: timed });
  return {
    ...device,
    remote: device.backend.supabase!,
    requests,
    bridgeCalls,
    reset() {
      requests.length = 0;
      bridgeCalls.length = 0;
    },
  };
}
