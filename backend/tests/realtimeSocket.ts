// A raw Phoenix realtime socket for tests that look at the frames themselves.
import { expect } from 'vitest';
import WebSocket from 'ws';

/** A raw Phoenix socket: every frame it receives, and a join that resolves with its reply. */
export async function realtimeSocket(url: string, anonKey: string) {
  const ws = new WebSocket(`${url.replace('http', 'ws')}/realtime/v1/websocket?apikey=${anonKey}&vsn=2.0.0`);
  const frames: unknown[][] = [];
  ws.on('message', (data) => frames.push(JSON.parse(String(data)) as unknown[]));
  await new Promise((done, fail) => {
    ws.once('open', done);
    ws.once('error', fail);
  });
  let ref = 0;
  return {
    ws,
    frames,
    changes: () => frames.filter((f) => f[3] === 'postgres_changes'),
    async join(topic: string, token: string, userId: string) {
      ref += 1;
      const key = String(ref);
      const binding = { event: '*', schema: 'public', table: 'contacts', filter: `user_id=eq.${userId}` };
      ws.send(
        JSON.stringify([key, key, topic, 'phx_join', { config: { postgres_changes: [binding] }, access_token: token }]),
      );
      await expect.poll(() => frames.find((f) => f[1] === key), { timeout: 10_000 }).toBeTruthy();
      return frames.find((f) => f[1] === key)?.[4] as { status: string; response: Record<string, unknown> };
    },
  };
}
