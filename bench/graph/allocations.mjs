// What the star map's frames allocate, in headless Chromium: the drawing page animated at every
// refresh (300 contacts, mode "rotate", one node hovered) under the sampling heap profiler, which
// counts garbage too. Prints bytes allocated per frame in all and by the function that allocated.
// Usage: node bench/graph/allocations.mjs [--mode=rotate|breathe|static] [--ms=4000] [--warm=2500] [--top=25]
import { withBenchPage, waitForResults } from './benchPage.mjs';

const arg = (name, fallback) => process.argv.find((a) => a.startsWith(`--${name}=`))?.split('=')[1] ?? fallback;
const mode = arg('mode', 'rotate');
const ms = Number(arg('ms', 4000));
const warmMs = Number(arg('warm', 2500));
const top = Number(arg('top', 25));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

await withBenchPage(
  async (page, url) => {
    const cdp = await page.context().newCDPSession(page);
    await page.goto(`${url}?live=1&dpr=1&mode=${mode}&ms=${ms + warmMs}&go=1`, { waitUntil: 'commit' });
    await page.waitForFunction(() => window.benchReady, null, { timeout: 120_000 });
    await cdp.send('HeapProfiler.enable');
    await page.evaluate(() => window.benchGo());
    // The first frames paint the node pictures, a few dozen a frame: they are left out, and the
    // frames of the window are counted by a refresh callback (the page draws at every refresh).
    await sleep(warmMs);
    await page.evaluate(() => {
      window.refreshes = 0;
      const count = () => {
        window.refreshes++;
        if (!window.benchResults) requestAnimationFrame(count);
      };
      requestAnimationFrame(count);
    });
    await cdp.send('HeapProfiler.startSampling', {
      samplingInterval: 256,
      includeObjectsCollectedByMajorGC: true,
      includeObjectsCollectedByMinorGC: true,
    });
    const results = await waitForResults(page);
    const { profile } = await cdp.send('HeapProfiler.stopSampling');
    const frames = await page.evaluate(() => window.refreshes);
    const bySite = new Map();
    let total = 0;
    const name = (f) =>
      `${f.functionName || '(anonymous)'} ${f.url ? `${f.url.split('/').pop()}:${f.lineNumber + 1}` : ''}`;
    // A built-in (a Map's set, a string's replace) is named with the page's function that called it.
    const visit = (node, caller) => {
      const f = node.callFrame;
      const site = f.url || !caller ? name(f) : `${f.functionName} ← ${caller}`;
      bySite.set(site, (bySite.get(site) ?? 0) + node.selfSize);
      total += node.selfSize;
      for (const child of node.children) visit(child, f.url ? name(f) : caller);
    };
    visit(profile.head, null);
    const kib = (bytes) => (bytes / frames / 1024).toFixed(1).padStart(7);
    console.log(
      `mode ${mode}, ${frames} frames after ${warmMs} ms, ${results.nodes} nodes: ${kib(total)} KiB allocated per frame`,
    );
    for (const [site, bytes] of [...bySite].sort((a, b) => b[1] - a[1]).slice(0, top)) {
      console.log(`${kib(bytes)} KiB  ${site}`);
    }
  },
  { minify: false },
);
