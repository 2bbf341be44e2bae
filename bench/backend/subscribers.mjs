// The realtime side of the load tool, on a thread of its own: its connections' traffic must not
// delay the requests whose times the main thread measures (nor the other way round).
// Messages in: {open: {url, anonKey, devices}}, {join: topicPrefix}, {collect: true}, {close: true}.
import { parentPort } from 'node:worker_threads';
import WebSocket from 'ws';

const clock = () => performance.timeOrigin + performance.now();
let links = [];
let deliveries = [];
let arrivals = [];

async function connect(url, anonKey, device) {
  const ws = new WebSocket(`${url.replace('http', 'ws')}/realtime/v1/websocket?apikey=${anonKey}&vsn=2.0.0`);
  await new Promise((done, fail) => {
    ws.once('open', done);
    ws.once('error', fail);
  });
  ws.on('error', () => {});
  const waiting = new Map();
  ws.on('message', (data) => {
    const now = clock();
    const [, ref, , event, payload] = JSON.parse(String(data));
    if (event === 'phx_reply' && waiting.has(ref)) {
      waiting.get(ref)(payload);
      waiting.delete(ref);
    }
    if (event !== 'postgres_changes') return;
    arrivals.push(now);
    // Rows written by the load tool carry their writer and the time they were sent.
    const m = /^d(\d+)@([\d.]+)$/.exec(payload.data.record?.notes ?? '');
    if (m && Number(m[1]) !== device.index) deliveries.push(now - Number(m[2]));
  });
  let ref = 0;
  const join = async (topic) => {
    ref += 1;
    const key = String(ref);
    const replied = new Promise((done) => waiting.set(key, done));
    const started = performance.now();
    const binding = { event: '*', schema: 'public', table: 'contacts', filter: `user_id=eq.${device.userId}` };
    ws.send(
      JSON.stringify([
        key,
        key,
        topic,
        'phx_join',
        { config: { postgres_changes: [binding] }, access_token: device.token },
      ]),
    );
    const reply = await replied;
    if (reply.status !== 'ok') throw new Error(`join refused: ${JSON.stringify(reply)}`);
    return performance.now() - started;
  };
  const first = await join(`realtime:device-${device.index}`);
  return { ws, join, first };
}

async function inBatches(items, size, fn) {
  const out = [];
  for (let i = 0; i < items.length; i += size) out.push(...(await Promise.all(items.slice(i, i + size).map(fn))));
  return out;
}

parentPort.on('message', async (message) => {
  try {
    if (message.open) {
      const { url, anonKey, devices } = message.open;
      const opened = await inBatches(devices, 100, (d) =>
        connect(Array.isArray(url) ? url[d.index % url.length] : url, anonKey, d),
      );
      links.push(...opened);
      parentPort.postMessage({ opened: opened.length, joins: opened.map((l) => l.first) });
    } else if (message.join) {
      // New channels on held connections, ten at a time, while all stay connected.
      const step = Math.max(1, Math.floor(links.length / message.join.count));
      const sample = links.filter((_, i) => i % step === 0);
      const joins = await inBatches(sample, 10, (l) => l.join(`${message.join.prefix}-${links.indexOf(l)}`));
      parentPort.postMessage({ joins });
    } else if (message.collect) {
      parentPort.postMessage({ deliveries, arrivals });
      deliveries = [];
      arrivals = [];
    } else if (message.close) {
      links.forEach((l) => l.ws.terminate());
      links = [];
      parentPort.postMessage({ closed: true });
    }
  } catch (error) {
    parentPort.postMessage({ error: String(error) });
  }
});
