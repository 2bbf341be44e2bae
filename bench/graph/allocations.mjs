// What the star map's frames allocate, in headless Chromium: the drawing page animated at every
// refresh (300 contacts, mode "rotate", one node hovered) under the sampling heap profiler, which
// counts garbage too. Prints bytes allocated per frame in all and by the function that allocated.
// Usage: node bench/graph/allocations.mjs [--mode=rotate|breathe|static] [--ms=4000] [--top=25]
import { withBenchPage, waitForResults } from './benchPage.mjs';

const arg = (name, fallback) => process.argv.find((a) => a.startsWith(`--${name}=`))?.split('=')[1] ?? fallback;
const mode = arg('mode', 'rotate');
const ms = Number(arg('ms', 4000));
const top = Number(arg('top', 25));

await withBenchPage(
  async (page, url) => {
    const cdp = await page.context().newCDPSession(page);
    await page.goto(`${url}?live=1&dpr=1&mode=${mode}&ms=${ms}&go=1`, { waitUntil: 'commit' });
    await page.waitForFunction(() => window.benchReady, null, { timeout: 120_000 });
    await cdp.send('HeapProfiler.enable');
    await cdp.send('HeapProfiler.startSampling', {
      samplingInterval: 256,
      includeObjectsCollectedByMajorGC: true,
      includeObjectsCollectedByMinorGC: true,
    });
    await page.evaluate(() => window.benchGo());
    const results = await waitForResults(page);
    const { profile } = await cdp.send('HeapProfiler.stopSampling');
    const bySite = new Map();
    let total = 0;
    const visit = (node) => {
      const f = node.callFrame;
      const site = `${f.functionName || '(anonymous)'} ${f.url ? `${f.url.split('/').pop()}:${f.lineNumber + 1}` : ''}`;
      bySite.set(site, (bySite.get(site) ?? 0) + node.selfSize);
      total += node.selfSize;
      for (const child of node.children) visit(child);
    };
    visit(profile.head);
    const frames = results.frames;
    const kib = (bytes) => (bytes / frames / 1024).toFixed(1).padStart(7);
    console.log(`mode ${mode}, ${frames} frames, ${results.nodes} nodes: ${kib(total)} KiB allocated per frame`);
    for (const [site, bytes] of [...bySite].sort((a, b) => b[1] - a[1]).slice(0, top)) {
      console.log(`${kib(bytes)} KiB  ${site}`);
    }
  },
  { minify: false },
);
