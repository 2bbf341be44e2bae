// Sync benchmark: push of N pending contacts, pull of N into an empty store, and the same pull
// with the rows sealed (key derivation printed apart), in Node with the real SQLite adapter
// against tenvra-server on loopback, beside psql moving the same rows on the same cluster.
// Quick by default (2 000 rows); SYNC_BENCH_ROWS=10000 (or 50000) for the full sizes by hand.
// Usage: node bench/sync/run.mjs   (needs build/tenvra-server: cmake --build build --target tenvra-server)
import { existsSync, rmSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { build } from 'vite';

const here = fileURLToPath(new URL('.', import.meta.url));
const root = resolve(here, '../..');
const rows = Number(process.env.SYNC_BENCH_ROWS ?? 2_000);
const goalMs = 1000;
const goalRows = 10_000;

const isKitModule = (id) => id.startsWith(join(root, 'test/kit/')) && id.endsWith('.mjs');

async function bundle(outDir) {
  await build({
    configFile: false,
    logLevel: 'warn',
    build: {
      outDir,
      emptyOutDir: true,
      ssr: resolve(here, 'body.ts'),
      rollupOptions: {
        // The kit's plain modules stay outside the bundle, imported from where they are: they find
        // the repository from their own place.
        external: (id) => isKitModule(id),
        makeAbsoluteExternalsRelative: false,
        output: { entryFileNames: 'body.mjs' },
      },
    },
  });
  return join(outDir, 'body.mjs');
}

const ms = (n) => `${n.toFixed(0)} ms`;

function report(phase) {
  const peer = phase.peer
    ? `; peer ${phase.peer.name} ${ms(phase.peer.ms)} (ratio ${(phase.ms / phase.peer.ms).toFixed(1)}×)`
    : '';
  console.log(`${phase.name}: ${ms(phase.ms)}${peer}`);
  const requests = phase.requests.filter((r) => r.what.includes('/rest/v1/') && r.ms >= 1);
  for (const r of requests) {
    console.log(
      `    ${r.what.padEnd(34)} client ${ms(r.ms).padStart(7)}, server ${r.serverMs === null ? '?' : ms(r.serverMs)}`,
    );
  }
  const slow = phase.slowestBridge.map((c) => `${c.what} ${ms(c.ms)}`).join(' | ');
  console.log(
    `    local SQL through the bridge: ${ms(phase.bridgeMs)} in ${phase.bridgeCalls} calls; slowest: ${slow}`,
  );
}

if (!existsSync(join(root, 'build/tenvra-server'))) {
  console.log('sync: skipped, no build/tenvra-server (cmake --build build --target tenvra-server)');
  process.exit(0);
}
// Inside the repository, so the bundle finds node_modules.
const outDir = join(root, 'bench/out/sync-bundle');
let status = 0;
try {
  const { runSyncBench } = await import(pathToFileURL(await bundle(outDir)).href);
  console.log(
    `${rows} contacts, Node ${process.version}, real SQLite adapter, tenvra-server on loopback; load average ${loadavg()
      .map((l) => l.toFixed(1))
      .join(' ')} on ${cpus().length} cores`,
  );
  console.log(`goal: each of push, pull and sealed pull ≤ ${goalMs} ms at ${goalRows} rows`);
  const figures = await runSyncBench(rows);
  for (const phase of figures.phases) report(phase);
  console.log(`key derivation alone (PBKDF2-SHA-256 × 200 000): ${ms(figures.deriveMs)}`);
} catch (err) {
  console.error(err);
  status = 1;
} finally {
  if (!process.env.SYNC_BENCH_KEEP) rmSync(outDir, { recursive: true, force: true });
}
process.exit(status);
