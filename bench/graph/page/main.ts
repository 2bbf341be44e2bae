// Measures the star map's frame drawing and layout warm-up at the largest batch.
import { advanceFrame, advancePulses } from '../../../graph/camera';
import { draw } from '../../../graph/draw';
import { setDrawCaches } from '../../../graph/drawCaches';
import { ProgressiveWarmUp, warmUp } from '../../../graph/layout';
import { createMapState, fitCamera, installNodes, resizeView } from '../../../graph/mapState';
import { buildStarNodes, computeVisible } from '../../../graph/network';
import { makeCategories, makeContacts, seededRandom } from '../../../graph/harness/fixture';
import { runLive } from './live';
import { measureCalls } from './calls';

const seeded = seededRandom;

function stats(samples: number[]) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
  return { median: at(0.5), p95: at(0.95) };
}

const W = 1280;
const H = 820;
const DPR = Number(new URLSearchParams(location.search).get('dpr') ?? 2);
const categories = makeCategories(8);
const contacts = makeContacts(300, 8);
const visible = computeVisible(contacts, { batchSize: 300, pageStart: 0, categoryFilter: null }).visible;

function warmUpRuns(): number[] {
  const times: number[] = [];
  for (let i = 0; i < 15; i++) {
    const nodes = buildStarNodes(visible, 6, [], seeded(i + 1));
    const t0 = performance.now();
    warmUp(nodes);
    times.push(performance.now() - t0);
  }
  return times;
}

function frameRuns(cache: boolean, filter: string | null, flush: boolean, zoom?: number, mode = 'breathe') {
  const canvas = document.getElementById('c') as HTMLCanvasElement;
  canvas.width = W * DPR;
  canvas.height = H * DPR;
  canvas.style.width = `${W}px`;
  canvas.style.height = `${H}px`;
  const ctx = canvas.getContext('2d', { willReadFrequently: false })!;
  const state = createMapState(seeded(7));
  state.dpr = DPR;
  resizeView(state, W, H);
  installNodes(state, buildStarNodes(visible, 6, [], seeded(3)), seeded(5));
  state.mode = mode as typeof state.mode;
  state.catColor = Object.fromEntries(categories.map((c) => [c.id, c.color]));
  state.categoryFilter = filter;
  state.hoveredId = state.nodes[3]!.id;
  setDrawCaches(cache);
  if (zoom) state.camera.s = zoom;
  const times: number[] = [];
  for (let i = 0; i < 240; i++) {
    state.clockMs = performance.now();
    const t0 = performance.now();
    advanceFrame(state);
    draw(state, ctx);
    // Reading one pixel makes the browser rasterise the frame before the clock stops.
    if (flush) ctx.getImageData(0, 0, 1, 1);
    const t1 = performance.now();
    advancePulses(state);
    if (i >= 40) times.push(t1 - t0);
  }
  return { nodes: state.nodes.length, ...stats(times) };
}

/** What this machine does with plain work, to read the figures above against. */
function calibration() {
  const n = 300;
  const xs = new Float64Array(n).map((_, i) => (i * 7919) % 600);
  const ys = new Float64Array(n).map((_, i) => (i * 104729) % 600);
  let t0 = performance.now();
  let hits = 0;
  for (let step = 0; step < 220; step++) {
    for (let i = 0; i < n; i++) {
      for (let j = 0; j < n; j++) {
        const ex = xs[i]! - xs[j]!;
        const ey = ys[i]! - ys[j]!;
        if (ex * ex + ey * ey < 900) hits++;
      }
    }
  }
  const pairLoop = performance.now() - t0;
  const canvas = document.getElementById('c') as HTMLCanvasElement;
  const ctx = canvas.getContext('2d')!;
  const fills: number[] = [];
  for (let r = 0; r < 20; r++) {
    t0 = performance.now();
    for (let i = 0; i < 3000; i++) {
      ctx.beginPath();
      ctx.arc(i % 1000, 100, 4, 0, Math.PI * 2);
      ctx.fill();
    }
    ctx.getImageData(0, 0, 1, 1);
    fills.push(performance.now() - t0);
  }
  return { pairLoop, hits, canvasFills: stats(fills).median };
}

const pause = () => new Promise((ok) => setTimeout(ok, 50));

/** `?profile=1&cache=0|1&flush=0|1`: only draw frames (filter off), for a CPU profile. */
async function profileRun(query: URLSearchParams) {
  await pause();
  (window as unknown as { benchResults: unknown }).benchResults = {
    frames: frameRuns(query.get('cache') !== '0', null, query.get('flush') === '1'),
  };
}

/** `?shot=1&cache=0|1&filter=0|1&zoom=s&mode=m`: leave the last frame on the canvas for a screenshot. */
async function shotRun(query: URLSearchParams) {
  await pause();
  frameRuns(
    query.get('cache') !== '0',
    query.get('filter') === '1' ? 'cat-2' : null,
    false,
    Number(query.get('zoom')) || undefined,
    query.get('mode') ?? 'breathe',
  );
  (window as unknown as { benchResults: unknown }).benchResults = { shot: true };
}

/**
 * `?live=1&ms=…&mode=rotate|breathe|static&depth=n&hover=0|1&filter=0|1&zoom=s`: animate at every refresh
 * (see live.ts); `shot=1` as well keeps the last frame for a screenshot.
 */
async function liveRun(query: URLSearchParams) {
  await pause();
  const canvas = document.getElementById('c') as HTMLCanvasElement;
  canvas.width = W * DPR;
  canvas.height = H * DPR;
  canvas.style.width = `${W}px`;
  canvas.style.height = `${H}px`;
  const ctx = canvas.getContext('2d')!;
  const state = createMapState(seeded(7));
  state.dpr = DPR;
  resizeView(state, W, H);
  // `members=N`: one category of N members, as its filter shows it, drawn while it settles.
  const members = Number(query.get('members'));
  const shown = members
    ? computeVisible(makeContacts(Math.ceil(members * 1.5), 1), {
        batchSize: members,
        pageStart: 0,
        categoryFilter: 'cat-0',
      }).visible
    : visible;
  installNodes(state, buildStarNodes(shown, Number(query.get('depth') ?? (members ? 1 : 6)), [], seeded(3)), seeded(5));
  // `worker=0`: settled a slice per frame in the page instead of in a worker.
  if (query.get('worker') === '0' && state.settling) {
    state.settling.stop();
    state.settling = new ProgressiveWarmUp(state.nodes);
  }
  // `settled=1`: the layout brought to rest before the first frame, as a large map is once it has settled.
  if (query.get('settled') === '1' && state.settling) {
    state.settling.stop();
    state.settling = null;
    warmUp(state.nodes);
    fitCamera(state);
  }
  state.mode = (query.get('mode') ?? 'rotate') as typeof state.mode;
  state.catColor = Object.fromEntries(categories.map((c) => [c.id, c.color]));
  state.categoryFilter = members ? 'cat-0' : query.get('filter') === '1' ? 'cat-2' : null;
  if (query.get('hover') !== '0') state.hoveredId = state.nodes[3]!.id;
  setDrawCaches(query.get('cache') !== '0');
  const zoom = Number(query.get('zoom'));
  if (zoom) state.camera.s = zoom;
  // A hand moves a map that was at rest, with its pictures painted (a few dozen a frame).
  if (query.get('motion')) {
    for (let i = 0; i < 40; i++) {
      advanceFrame(state);
      draw(state, ctx);
      advancePulses(state);
    }
  }
  // `go=1`: wait for window.benchGo(), so a driver can read the process's CPU time around the run.
  if (query.get('go') === '1') {
    await new Promise<void>((go) => Object.assign(window, { benchGo: go, benchReady: true }));
  }
  const result = await runLive(ctx, state, Number(query.get('ms') ?? 4000), query);
  (window as unknown as { benchResults: unknown }).benchResults = { ...result, nodes: state.nodes.length };
}

async function run() {
  const query = new URLSearchParams(location.search);
  if (query.get('live')) return liveRun(query);
  if (query.get('calls')) {
    await pause();
    (window as unknown as { benchResults: unknown }).benchResults = await measureCalls();
    return;
  }
  if (query.get('profile')) return profileRun(query);
  if (query.get('shot')) return shotRun(query);
  const results: Record<string, unknown> = { dpr: DPR };
  await pause();
  results.warmUp = stats(warmUpRuns());
  await pause();
  results.calibration = calibration();
  for (const flush of [false, true]) {
    for (const cache of [true, false]) {
      for (const filter of [null, 'cat-2']) {
        await pause();
        const label = `frame ${flush ? 'drawn+rasterised' : 'drawn'} ${cache ? 'cached' : 'uncached'} filter ${filter ? 'on' : 'off'}`;
        results[label] = frameRuns(cache, filter, flush);
      }
    }
  }
  (window as unknown as { benchResults: unknown }).benchResults = results;
}

void run();
