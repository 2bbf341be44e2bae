// Large networks in the real app (the built host under Xvfb, driven through WebKitWebDriver):
// start, star map frame rate, category filter, contacts table, search, logging an interaction
// and memory, at 1 000 contacts by default and 1 000 / 10 000 / 50 000 with TENVRA_BENCH_FULL=1.
// Each figure is printed beside the one measured before this work and the goal; nothing is asserted.
// Memory is printed twice: the earlier single PSS readings, and readings taken steadily (see
// memory.mjs) with a split of the web process's part by kind.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { openAppSession, startWebDriver } from '../../test/kit/appDriver.mjs';
import { fmt, treePssMiB } from './common.mjs';
import { followScriptHeap, fontRangeTables, readTreeSteadily, webAnonKinds, webProcessOf } from './memory.mjs';
import { categoryNames } from './seedNetwork.mjs';
import { seedAfterFirstStart } from './seededApp.mjs';
import * as page from './networkPage.mjs';

// TENVRA_BENCH_SIZES (e.g. "10000") picks sizes by hand.
const sizes = process.env.TENVRA_BENCH_SIZES
  ? process.env.TENVRA_BENCH_SIZES.split(',').map(Number)
  : process.env.TENVRA_BENCH_FULL === '1'
    ? [1000, 10_000, 50_000]
    : [1000];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// The steady memory readings: this long after the view's data was shown, several readings apart.
const steadyAfterMs = 12_000;
const steadyReadings = 5;
const steadyGapMs = 1000;
const logCollections = process.env.TENVRA_BENCH_SCRIPT_HEAP === '1';

// Measured in the same way before this work (the issue's table); '—' where none was taken.
const before = {
  start: { 1000: '0.6 s', 10000: '1.0 s', 50000: '1.45 s' },
  table: { 1000: '0.9 s', 10000: '8.5 s', 50000: '37 s' },
  clear: { 1000: '0.5 s', 10000: '5.3 s', 50000: '—' },
  filter: { 1000: '—', 10000: '0.6 s, then 13 fps', 50000: '~20 s of layout' },
  log: { 1000: '40 ms', 10000: '99 ms', 50000: '106 ms' },
  map: { 1000: '25 fps', 10000: '19 fps', 50000: '25 fps' },
};

function shellReadMs(file, owner) {
  const reads = [
    `SELECT * FROM contacts WHERE user_id = '${owner}' AND deleted_at IS NULL ORDER BY strength DESC, rowid`,
    `SELECT * FROM rel_categories WHERE user_id = '${owner}' AND deleted_at IS NULL ORDER BY sort`,
    `SELECT contact_id, frequency_days, enabled FROM reminders WHERE user_id = '${owner}' AND deleted_at IS NULL AND enabled = 1`,
  ];
  const t0 = process.hrtime.bigint();
  execFileSync('sqlite3', ['-json', file, reads.join(';')], { maxBuffer: 1 << 30 });
  return Number(process.hrtime.bigint() - t0) / 1e6;
}

async function benchSize(count) {
  const configDir = mkdtempSync(join(tmpdir(), 'tenvra-net-'));
  // With TENVRA_BENCH_SCRIPT_HEAP=1 the script engine logs each collection, so the memory split can
  // name the live script heap; off by default, so the start and view figures are read as before.
  const { port, driver } = logCollections
    ? await startWebDriver(configDir, { JSC_logGC: '1' }, { stderr: 'pipe' })
    : await startWebDriver(configDir);
  const scriptHeap = logCollections ? followScriptHeap(driver.stderr) : () => null;
  try {
    // The empty app's memory, settled like the figures below, is what the map's is read against.
    let emptySteady = null;
    const { file, owner, empty } = await seedAfterFirstStart(port, configDir, count, async () => {
      await sleep(6000);
      const single = treePssMiB(driver.pid);
      emptySteady = await readWebSplit(driver.pid, scriptHeap);
      return single;
    });
    const shellMs = shellReadMs(file, owner);

    const t0 = Date.now();
    const app = await openAppSession(port);
    await app.setTimeout({ script: 600_000 });
    const shown = await app.executeAsync(page.waitForShell);
    const startWall = Date.now() - t0;
    // Read once the map's texts have had time to appear.
    await sleep(1500);
    const trace = await app.executeAsync(page.startTrace);

    const map = await app.executeAsync(page.frameRate, 3000);
    // Memory is read once the page has settled: the collector frees the garbage of a load or of
    // a view's first passes a few seconds later.
    await sleep(3000);
    const mapPss = treePssMiB(driver.pid);
    await sleep(Math.max(0, steadyAfterMs - (Date.now() - t0 - startWall)));
    const mapSteady = await readWebSplit(driver.pid, scriptHeap);
    const filter = await app.executeAsync(page.clickAndFrame, '.star-legend-row', categoryNames[0], null);
    const members = Math.ceil(count / 10);
    const filtered = await app.executeAsync(page.frameRate, 2000);
    await app.executeAsync(page.clickAndFrame, '.star-legend-row', categoryNames[0], null);

    const tableSplit = await app.executeAsync(page.clickAndFrameSplit, '.nav-button', '人脉', '.ct-row');
    const table = tableSplit.total;
    await sleep(4500);
    const tablePss = treePssMiB(driver.pid);
    const keystroke = await app.executeAsync(page.typeAndFrame, '.ct-search input', '王');
    const clear = await app.executeAsync(page.typeAndFrame, '.ct-search input', '');
    await app.executeAsync(page.clickAndFrame, '.ct-name-text', '', '.dp-card');
    const log = await app.executeAsync(page.clickUntilStored, '.dp-card button', '✓ 记一次联系');
    // A click while the panel is still opening waits for the page to finish drawing it; a second
    // click once it has settled shows the edit itself.
    await sleep(1000);
    const settledLog = await app.executeAsync(page.clickUntilStored, '.dp-card button', '✓ 记一次联系');
    await app.deleteSession();

    const n = count;
    // The build machine is shared: its load changes every figure several times over.
    console.log(
      `\n${n} contacts (realistic Chinese data; 客户 holds ${members} members; load average ${fmt(loadavg()[0])} on ${cpus().length} cores)`,
    );
    console.log(
      `  start → data shown: page ${fmt(shown, 0)} ms after navigation, ${fmt(startWall, 0)} ms from the session request; sqlite3 shell reads the same in ${fmt(shellMs, 0)} ms; ratio ${fmt(shown / shellMs, 2)}× (goal ≤ 2×; before ${before.start[n]})`,
    );
    const at = (v) => (v === null || v === undefined || !Number.isFinite(v) ? '—' : fmt(v, 0));
    console.log(
      `  start split, ms after navigation: page fetched ${at(trace.document)}, parsed ${at(trace.parsed)}, script and styles fetched ${at(trace.scriptFetched)} / ${at(trace.styleFetched)}, script evaluated ${at(trace.script)}, first view's faces in ${at(trace.faces)}, backend chosen ${at(trace.backend)}, first auth report ${at(trace.auth)}, shell up ${at(trace.shell)}, local store open ${at(trace.source)}, first reads ${at(trace.reads)} → ${at(trace.read)} (${at(trace.read - trace.reads)} ms), ${trace.fontFiles} font files by then (last ${at(trace.fonts)}), map laid out ${at(trace.layout)} → ${at(trace.laidOut)}, first map ${at(trace.mapStart)} → ${at(trace.map)}, data shown ${at(shown)}, map texts drawn ${trace.texts.length ? `${at(trace.texts[0])} → ${at(trace.texts.at(-1))}` : '—'}`,
    );
    console.log(
      `  star map, 100 per page: ${fmt(map.fps)} fps, ${fmt(map.scriptMs)} ms of frame script (goal ≥ 55 fps, ≤ 8 ms; before ${before.map[n]})`,
    );
    console.log(
      `  category filter, ${members} members: click → second frame ${fmt(filter, 0)} ms, then ${fmt(filtered.fps)} fps (goal ≤ 100 ms at 1 000 members; before ${before.filter[n]})`,
    );
    console.log(`  open the contacts table: ${fmt(table, 0)} ms (goal ≤ 150 ms; before ${before.table[n]})`);
    console.log(
      `  open the contacts table, split: click handled (render and commit) ${fmt(tableSplit.handled, 0)} ms, first frame ${fmt(tableSplit.firstFrame, 0)} ms, second frame ${fmt(table, 0)} ms after the click`,
    );
    console.log(
      `  one keystroke of search: ${fmt(keystroke, 0)} ms; clearing it: ${fmt(clear, 0)} ms (goal ≤ 50 ms at 10 000; before ${before.clear[n]} to clear)`,
    );
    console.log(
      `  log one interaction, click → row stored: ${fmt(log.total, 0)} ms while the panel opens (click → request sent ${fmt(log.toRequest, 0)} ms, then → reply ${fmt(log.toReply, 0)} ms), ${fmt(settledLog.total, 0)} ms once it has settled (${fmt(settledLog.toRequest, 0)} + ${fmt(settledLog.toReply, 0)} ms); goal ≤ 30 ms at 50 000; before ${before.log[n]})`,
    );
    console.log(
      `  memory once settled, PSS of the process tree: map alone ${fmt(mapPss)} MiB, table open ${fmt(tablePss)} MiB; ratio ${fmt(tablePss / mapPss, 2)}× (goal ≤ 1.3×; before 4.1 GB with the table at 50 000)`,
    );
    console.log(
      `  memory beside the empty app: empty ${fmt(empty)} MiB, map alone ${fmt(mapPss)} MiB = ${fmt(mapPss / empty, 2)}× (goal ≤ 1.25×)`,
    );
    printSteadyMemory(emptySteady, mapSteady);
  } finally {
    driver.kill();
    rmSync(configDir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

/** The tree read steadily, with the web process's anonymous memory split by kind. */
async function readWebSplit(pid, scriptHeap) {
  const tree = await readTreeSteadily(pid, steadyReadings, steadyGapMs);
  const web = webProcessOf(pid);
  return {
    ...tree,
    kinds: web ? webAnonKinds(web) : null,
    fonts: web ? fontRangeTables(web) : null,
    script: scriptHeap(),
  };
}

function printSteadyMemory(empty, map) {
  const ratio = (key) => `${fmt(empty[key])} → ${fmt(map[key])} MiB = ${fmt(map[key] / empty[key], 2)}×`;
  console.log(
    `  memory read steadily (median of ${map.count} readings ${map.gapMs} ms apart; empty from 6 s after its shell, the map from ${steadyAfterMs / 1000} s after its data was shown; PSS spread of the map's readings ${fmt(map.spread)} MiB): as if alone (anonymous + each mapped file once) ${ratio('alone')} (goal ≤ 1.25×); PSS ${ratio('pss')}; anonymous ${ratio('anon')}`,
  );
  const per = (r) =>
    Object.entries(r.byProcess)
      .map(([name, mib]) => `${name} ${fmt(mib)}`)
      .join(', ');
  const split = (r) => {
    const k = r.kinds ?? {};
    const fonts = r.fonts ? `font range tables ${r.fonts.count} = ${fmt(r.fonts.mib)}` : 'font range tables —';
    const script = r.script === null ? '— (TENVRA_BENCH_SCRIPT_HEAP=1)' : fmt(r.script);
    return `script heap live after the last collection ${script}, ${fonts}, C heap ${fmt(k.heap ?? 0)}, blocks mapped alone ${fmt(k.mappedBlocks ?? 0)}, compiled code ${fmt(k.code ?? 0)}, other ${fmt(k.other ?? 0)}`;
  };
  console.log(
    `  memory split, empty (MiB): anonymous by process: ${per(empty)}; files ${fmt(empty.file)}; web process: ${split(empty)}`,
  );
  console.log(
    `  memory split, map alone (MiB): anonymous by process: ${per(map)}; files ${fmt(map.file)}; web process: ${split(map)}`,
  );
}

for (const count of sizes) await benchSize(count);
if (sizes.length === 1) console.log('\n(full sizes 1 000 / 10 000 / 50 000: TENVRA_BENCH_FULL=1)');
