// Start → data shown in the real app, this build and a peer build launched by turns on one seeded
// database, so both see the same machine load: the start split of each launch and the medians.
//   TENVRA_PEER_BINARY=/path/to/other/tenvra node bench/host/startPairs.mjs
// TENVRA_BENCH_SIZES (default 1000) and TENVRA_START_PAIRS (default 5) pick the sizes and the pairs.
// Without a peer only this build is launched. Nothing is asserted.
import { mkdtempSync, rmSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { remote } from 'webdriverio';
import { startWebDriver } from '../../test/kit/appDriver.mjs';
import { appBinary } from '../../test/kit/paths.mjs';
import { median } from '../../test/kit/stats.mjs';
import { fmt } from './common.mjs';
import { seedAfterFirstStart } from './seededApp.mjs';
import * as page from './networkPage.mjs';

const sizes = (process.env.TENVRA_BENCH_SIZES ?? '1000').split(',').map(Number);
const pairs = Number(process.env.TENVRA_START_PAIRS ?? 5);
const peer = process.env.TENVRA_PEER_BINARY;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The split's points in the order the start passes them.
const points = [
  'document',
  'parsed',
  'scriptStart',
  'script',
  'faces',
  'backend',
  'auth',
  'shell',
  'commonFaces',
  'source',
  'reads',
  'read',
  'laidOut',
  'map',
  'shown',
];

async function launch(port, binary) {
  const app = await remote({
    hostname: '127.0.0.1',
    port,
    logLevel: 'error',
    capabilities: {
      'wdio:enforceWebDriverClassic': true,
      'webkitgtk:browserOptions': { binary, args: ['--automation'] },
    },
  });
  try {
    await app.setTimeout({ script: 600_000 });
    const shown = await app.executeAsync(page.waitForShell);
    await sleep(300);
    const trace = await app.executeAsync(page.startTrace);
    return { ...trace, shown };
  } finally {
    await app.deleteSession();
    await sleep(500);
  }
}

const row = (label, runs) =>
  `  ${label.padEnd(5)} ${points.map((p) => `${p} ${fmt(median(runs.map((r) => r[p] ?? NaN)), 0)}`).join(', ')}`;

async function benchSize(count) {
  const configDir = mkdtempSync(join(tmpdir(), 'tenvra-start-'));
  const { port, driver } = await startWebDriver(configDir);
  try {
    await seedAfterFirstStart(port, configDir, count);
    const builds = peer
      ? [
          ['this', appBinary],
          ['peer', peer],
        ]
      : [['this', appBinary]];
    const runs = Object.fromEntries(builds.map(([label]) => [label, []]));
    const loads = [];
    for (let i = 0; i < pairs; i++) {
      // Alternate which build goes first: the first launch of a pair warms the page cache for the second.
      const order = i % 2 ? [...builds].reverse() : builds;
      for (const [label, binary] of order) {
        const trace = await launch(port, binary);
        runs[label].push(trace);
        console.log(`  ${label} #${i + 1}: data shown ${fmt(trace.shown, 0)} ms (load ${fmt(loadavg()[0])})`);
      }
      loads.push(loadavg()[0]);
    }
    console.log(
      `\n${count} contacts, ${pairs} launches each, load average ${fmt(Math.min(...loads))}–${fmt(Math.max(...loads))} on ${cpus().length} cores; medians, ms after navigation:`,
    );
    for (const [label] of builds) console.log(row(label, runs[label]));
  } finally {
    driver.kill();
    rmSync(configDir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

for (const count of sizes) await benchSize(count);
