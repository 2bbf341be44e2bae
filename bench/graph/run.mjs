// Star-map benchmark in headless Chromium: frame cost of drawing and the layout warm-up.
// Usage: node bench/graph/run.mjs [--dpr=1|2]
import { createServer } from 'node:http';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { extname, join, resolve } from 'node:path';
import { cpus, loadavg, tmpdir } from 'node:os';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { chromium } from 'playwright-core';

const here = fileURLToPath(new URL('.', import.meta.url));
const dpr = Number(process.argv.find((a) => a.startsWith('--dpr='))?.slice(6) ?? 2);
const budget = 1000 / 60;

const outDir = await mkdtemp(join(tmpdir(), 'starmap-bench-'));
await build({ root: resolve(here, 'page'), configFile: false, logLevel: 'warn', base: './', build: { outDir, emptyOutDir: true } });
const types = { '.html': 'text/html', '.js': 'text/javascript' };
const server = createServer(async (req, res) => {
  const path = new URL(req.url ?? '/', 'http://x').pathname;
  const file = resolve(outDir, path === '/' ? 'index.html' : path.slice(1));
  if (!file.startsWith(outDir)) return res.writeHead(403).end();
  try {
    const body = await readFile(file);
    res.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' }).end(body);
  } catch {
    res.writeHead(404).end();
  }
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 820 } });
  await page.goto(`http://127.0.0.1:${server.address().port}/?dpr=${dpr}`, { waitUntil: 'commit' });
  await page.waitForFunction(() => window.benchResults, null, { timeout: 600_000 });
  const results = await page.evaluate(() => window.benchResults);
  const share = (ms) => `${((ms / budget) * 100).toFixed(1)} % of 16.7 ms`;
  const line = (label, r) => console.log(`${label.padEnd(44)} median ${r.median.toFixed(2)} ms (${share(r.median)}), p95 ${r.p95.toFixed(2)} ms (${share(r.p95)})${r.nodes ? `, ${r.nodes} nodes` : ''}`);
  console.log(`300 contacts, 8 categories, depth 6, 1280×820 at device pixel ratio ${dpr}; mode "breathe", one node hovered`);
  console.log(`load average ${loadavg().map((l) => l.toFixed(1)).join(' ')} on ${cpus().length} cores`);
  line('warm-up (220 steps)', results.warmUp);
  for (const [label, r] of Object.entries(results)) if (label.startsWith('frame')) line(label, r);
  const c = results.calibration;
  console.log(`machine reference: 220 × 300² plain pair checks ${c.pairLoop.toFixed(1)} ms; 3000 small canvas disc fills ${c.canvasFills.toFixed(1)} ms`);
  console.log('"drawn" times the drawing calls; "drawn+rasterised" also waits for the pixels (reads one back).');
} finally {
  await browser.close();
  server.close();
  await rm(outDir, { recursive: true, force: true });
}
