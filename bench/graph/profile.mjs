// CPU profile of star-map frames (filter off) in headless Chromium: prints the
// functions with the most self time, canvas calls included.
// Usage: node bench/graph/profile.mjs [--dpr=1|2] [--uncached] [--rasterised] [--time-only]
import { withBenchPage, waitForResults } from './benchPage.mjs';

const dpr = Number(process.argv.find((a) => a.startsWith('--dpr='))?.slice(6) ?? 2);
const cache = process.argv.includes('--uncached') ? 0 : 1;
const profiling = !process.argv.includes('--time-only');
const flush = process.argv.includes('--rasterised') ? 1 : 0;

await withBenchPage(
  async (page, url) => {
    const cdp = await page.context().newCDPSession(page);
    if (profiling) {
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
      await cdp.send('Profiler.start');
    }
    await page.goto(`${url}?dpr=${dpr}&profile=1&cache=${cache}&flush=${flush}`, { waitUntil: 'commit' });
    const results = await waitForResults(page);
    const label = `frame drawn${flush ? '+rasterised' : ''}, ${cache ? 'cached' : 'uncached'}, filter off`;
    console.log(
      `${label}: median ${results.frames.median.toFixed(2)} ms, p95 ${results.frames.p95.toFixed(2)} ms${profiling ? ' (while profiling)' : ''}`,
    );
    if (!profiling) return;
    const { profile } = await cdp.send('Profiler.stop');
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    const self = new Map();
    for (const id of profile.samples) {
      const f = byId.get(id).callFrame;
      const key = `${f.functionName || '(anonymous)'} ${f.url ? `${f.url.split('/').pop()}:${f.lineNumber + 1}` : ''}`;
      self.set(key, (self.get(key) ?? 0) + 1);
    }
    const idle = new Set(['(idle) ', '(program) ', '(garbage collector) ']);
    const busy = [...self].filter(([k]) => !idle.has(k)).reduce((sum, [, c]) => sum + c, 0);
    console.log(`device pixel ratio ${dpr}; self time as a share of the busy samples (${busy})`);
    for (const [key, count] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 30)) {
      console.log(`${((count / busy) * 100).toFixed(1).padStart(5)} %  ${key}`);
    }
  },
  { minify: false },
);
