// Builds bench/graph/page with Vite, serves it and opens it in headless Chromium.
import { createServer } from 'node:http';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { extname, join, resolve } from 'node:path';
import { tmpdir } from 'node:os';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { launchChromium } from '../../test/kit/chromium.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));

/** Builds the page and serves it on a local port; `close()` stops and removes it. */
export async function serveBenchPage({ minify = true } = {}) {
  const outDir = await mkdtemp(join(tmpdir(), 'starmap-bench-'));
  await build({
    root: resolve(here, 'page'),
    configFile: false,
    logLevel: 'warn',
    base: './',
    build: { outDir, emptyOutDir: true, minify },
  });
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
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: async () => {
      server.close();
      await rm(outDir, { recursive: true, force: true });
    },
  };
}

/** Runs `use(page, url)` with the page built, served and open in headless Chromium; cleans up afterwards. */
export async function withBenchPage(use, options = {}) {
  const served = await serveBenchPage(options);
  const browser = await launchChromium();
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 820 } });
    return await use(page, served.url);
  } finally {
    await browser.close();
    await served.close();
  }
}

export const waitForResults = (page) =>
  page
    .waitForFunction(() => window.benchResults, null, { timeout: 600_000 })
    .then(() => page.evaluate(() => window.benchResults));
