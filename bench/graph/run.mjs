// Star-map benchmark in headless Chromium: frame cost of drawing and the layout warm-up.
// Usage: node bench/graph/run.mjs [--dpr=1|2]
import { cpus, loadavg } from 'node:os';
import { waitForResults, withBenchPage } from './benchPage.mjs';

const dpr = Number(process.argv.find((a) => a.startsWith('--dpr='))?.slice(6) ?? 2);
const budget = 1000 / 60;

await withBenchPage(async (page, url) => {
  await page.goto(`${url}?dpr=${dpr}`, { waitUntil: 'commit' });
  const results = await waitForResults(page);
  const share = (ms) => `${((ms / budget) * 100).toFixed(1)} % of 16.7 ms`;
  const line = (label, r) =>
    console.log(
      `${label.padEnd(44)} median ${r.median.toFixed(2)} ms (${share(r.median)}), p95 ${r.p95.toFixed(2)} ms (${share(r.p95)})${r.nodes ? `, ${r.nodes} nodes` : ''}`,
    );
  console.log(
    `300 contacts, 8 categories, depth 6, 1280×820 at device pixel ratio ${dpr}; mode "breathe", one node hovered`,
  );
  console.log(
    `load average ${loadavg()
      .map((l) => l.toFixed(1))
      .join(' ')} on ${cpus().length} cores`,
  );
  line('warm-up (220 steps)', results.warmUp);
  for (const [label, r] of Object.entries(results)) if (label.startsWith('frame')) line(label, r);
  const c = results.calibration;
  console.log(
    `machine reference: 220 × 300² plain pair checks ${c.pairLoop.toFixed(1)} ms; 3000 small canvas disc fills ${c.canvasFills.toFixed(1)} ms`,
  );
  console.log('"drawn" times the drawing calls; "drawn+rasterised" also waits for the pixels (reads one back).');
});
