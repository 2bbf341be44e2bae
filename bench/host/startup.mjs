// Start to interface-ready and memory (PSS over the process tree) of the host vs headless Chromium
// on the same built page. "Ready" is the moment the page's local store creates its tables through
// the bridge — the first thing the interface does once it runs.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { chromiumArgs, chromiumPath } from '../../test/kit/chromium.mjs';
import { appBinary, repoRoot } from '../../test/kit/paths.mjs';
import { median } from '../../test/kit/stats.mjs';
import { fmt, treePssMiB } from './common.mjs';

const RUNS = 3;
const SETTLE_MS = 3000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(check, timeoutMs = 30_000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const v = check();
    if (v) return v;
    await sleep(5);
  }
  throw new Error('timed out');
}

// Each run is its own process group, so helpers (renderers, web processes) go with it.
async function stop(child) {
  const group = -child.pid;
  const exited = new Promise((done) => (child.exitCode !== null ? done() : child.once('exit', done)));
  try {
    process.kill(group, 'SIGTERM');
  } catch {
    // already gone
  }
  const timer = setTimeout(() => {
    try {
      process.kill(group, 'SIGKILL');
    } catch {
      // already gone
    }
  }, 3000);
  await exited;
  clearTimeout(timer);
  await sleep(300);
}

const removeDir = (dir) => rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });

async function runHost(extraEnv) {
  const dir = mkdtempSync(join(tmpdir(), 'tenvra-start-'));
  const t0 = Date.now();
  const child = spawn(appBinary, [], {
    env: { ...process.env, TENVRA_CONFIG_DIR: dir, ...extraEnv },
    stdio: 'ignore',
    detached: true,
  });
  await waitFor(() => existsSync(join(dir, 'tenvra.db-wal')) && statSync(join(dir, 'tenvra.db-wal')).size > 0);
  const startMs = Date.now() - t0;
  await sleep(SETTLE_MS);
  const pss = treePssMiB(child.pid);
  await stop(child);
  removeDir(dir);
  return { startMs, pss };
}

// Chromium gets the same dist/ with a stand-in bridge that answers like an empty database.
const stub = `<script>
  (() => {
    let told = false;
    const reply = (cmd, args) => {
      if (cmd === 'plugin:sql|load') return JSON.stringify(args.db);
      if (cmd === 'plugin:sql|execute') {
        if (!told) { told = true; fetch('/__ready'); }
        return '[0,0]';
      }
      if (cmd === 'plugin:sql|select') return /COUNT/i.test(args.query) ? '[{"n":0}]' : '[]';
      if (cmd === 'plugin:sql|select_columns')
        return /COUNT/i.test(args.query) ? '{"columns":["n"],"rows":[[0]]}' : '{"columns":[],"rows":[]}';
      return 'null';
    };
    window.__TENVRA__ = { invoke: async (cmd, args) => reply(cmd, args || {}) };
  })();
</script>`;

const mime = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
};

function serveDist(onReady) {
  const dist = join(repoRoot, 'dist');
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (path === '/__ready') {
      onReady();
      return res.end();
    }
    let file = join(dist, normalize(path === '/' ? '/index.html' : path));
    if (!file.startsWith(dist) || !existsSync(file) || statSync(file).isDirectory()) file = join(dist, 'index.html');
    let body = readFileSync(file);
    if (file.endsWith('index.html')) body = body.toString().replace('<head>', '<head>' + stub);
    res.setHeader('content-type', mime[extname(file)] ?? 'application/octet-stream');
    res.end(body);
  });
  return new Promise((r) => server.listen(0, '127.0.0.1', () => r(server)));
}

async function runChromium() {
  let readyAt = 0;
  const server = await serveDist(() => (readyAt = readyAt || Date.now()));
  const profile = mkdtempSync(join(tmpdir(), 'tenvra-chromium-'));
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  const t0 = Date.now();
  const child = spawn(
    chromiumPath,
    [
      ...chromiumArgs,
      '--disable-sync',
      '--disable-extensions',
      `--user-data-dir=${profile}`,
      '--window-size=1280,820',
      '--remote-debugging-port=0',
      url,
    ],
    { stdio: 'ignore', detached: true },
  );
  await waitFor(() => readyAt);
  const startMs = readyAt - t0;
  await sleep(SETTLE_MS);
  const pss = treePssMiB(child.pid);
  await stop(child);
  server.close();
  removeDir(profile);
  return { startMs, pss };
}

async function series(run) {
  const results = [];
  for (let i = 0; i < RUNS; i++) results.push(await run());
  return { startMs: median(results.map((r) => r.startMs)), pss: median(results.map((r) => r.pss)) };
}

const chromium = await series(runChromium);
const host = await series(() => runHost({}));
const hostNoComp = await series(() => runHost({ TENVRA_COMPOSITING: '0' }));
console.log(
  `start to interface-ready (median of ${RUNS}): host ${fmt(host.startMs, 0)} ms, host without compositing ${fmt(hostNoComp.startMs, 0)} ms, headless Chromium ${fmt(chromium.startMs, 0)} ms; ratio ${fmt(host.startMs / chromium.startMs, 2)}× (goal ≤ 0.8×)`,
);
console.log(
  `memory, PSS over the process tree: host ${fmt(host.pss)} MiB, host without compositing ${fmt(hostNoComp.pss)} MiB, headless Chromium ${fmt(chromium.pss)} MiB; ratio ${fmt(host.pss / chromium.pss, 2)}× / ${fmt(hostNoComp.pss / chromium.pss, 2)}× (goal ≤ 0.6×)`,
);
