// Measures the star map's frame drawing and layout warm-up at the largest batch.
import { advanceFrame, advancePulses } from '../../../graph/camera';
import { draw } from '../../../graph/draw';
import { warmUp } from '../../../graph/layout';
import { createMapState, installNodes, resizeView } from '../../../graph/mapState';
import { buildStarNodes, computeVisible } from '../../../graph/network';
import { makeCategories, makeContacts } from '../../../graph/harness/fixture';

function seeded(seed: number) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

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

function frameRuns(cache: boolean, filter: string | null, flush: boolean) {
  const canvas = document.getElementById('c') as HTMLCanvasElement;
  canvas.width = W * DPR;
  canvas.height = H * DPR;
  const ctx = canvas.getContext('2d', { willReadFrequently: false })!;
  const state = createMapState(seeded(7));
  state.dpr = DPR;
  resizeView(state, W, H);
  installNodes(state, buildStarNodes(visible, 6, [], seeded(3)), seeded(5));
  state.mode = 'breathe';
  state.catColor = Object.fromEntries(categories.map((c) => [c.id, c.color]));
  state.categoryFilter = filter;
  state.hoveredId = state.nodes[3]!.id;
  state.cacheGradients = cache;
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

const pause = () => new Promise((ok) => setTimeout(ok, 50));

async function run() {
  const results: Record<string, unknown> = { dpr: DPR };
  await pause();
  results.warmUp = stats(warmUpRuns());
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
