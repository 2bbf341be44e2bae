// The star map's frame rate and script per frame in the app's own WebKit (the built host under
// Xvfb, software rendering), beside headless Chromium drawing the same frames.
//
// 1. The drawing page of bench/graph (300 contacts, 8 categories, sample network to depth 6,
//    1280×820, device pixel ratio 1, mode "rotate", one node hovered), opened in the app's web view
//    through WebKitWebDriver and in Chromium, animated at every refresh.
// 2. The real app with seeded contacts, 300 on the map, mode "rotate": a pointer move over the empty
//    sky at every refresh keeps the map drawing at the display's rate, so the frames per second show
//    what the map can give while animating.
//
//   node bench/host/mapFrames.mjs               quick: page 3 s each, the app at 300 contacts
//   TENVRA_BENCH_FULL=1 node bench/host/mapFrames.mjs   longer windows, the app at 300 and 1 000, step times
//   --sections                                  the time of each drawing step in both engines
//   --no-hand                                   leave out the pan and zoom runs of the drawing page
//   TENVRA_BINARY=/path/to/tenvra               another build (only part 2 uses the app's own bundle)
import { mkdtempSync, rmSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { openAppSession, startWebDriver } from '../../test/kit/appDriver.mjs';
import { appBinary } from '../../test/kit/paths.mjs';
import { fmt, pidOfChild, threadCpuSeconds, treeCpuSeconds } from './common.mjs';
import { basename } from 'node:path';
import { seedAfterFirstStart } from './seededApp.mjs';
import * as page from './networkPage.mjs';
import { serveBenchPage, waitForResults, withBenchPage } from '../graph/benchPage.mjs';

const FULL = process.env.TENVRA_BENCH_FULL === '1';

/** The killed web view may still be writing its storage; a folder left behind must not end the run. */
function removeLater(dir) {
  try {
    rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  } catch {
    setTimeout(() => {
      try {
        rmSync(dir, { recursive: true, force: true });
      } catch {
        // Left in the temporary folder.
      }
    }, 2000).unref();
  }
}
const SECTIONS = FULL || process.argv.includes('--sections');
const PAGE_MS = Number(process.env.TENVRA_PAGE_MS) || (FULL ? 6000 : 3000);
const APP_MS = FULL ? 6000 : 3000;
const sizes = process.env.TENVRA_BENCH_SIZES
  ? process.env.TENVRA_BENCH_SIZES.split(',').map(Number)
  : FULL
    ? [300, 1000]
    : [300];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const load = () =>
  loadavg()
    .map((n) => n.toFixed(1))
    .join(' ');
const everyStepButSky = 'glow,constellation,rings,edges,centre,nodes,vignette,card+readout';
const pageQuery = (extra = '') => `?live=1&dpr=1&mode=rotate&ms=${PAGE_MS}${SECTIONS ? '&sections=1' : ''}${extra}`;

function pageLine(engine, r) {
  const sections = r.sections
    ? `\n      steps (ms/frame): ${Object.entries(r.sections)
        .map(([k, v]) => `${k} ${v.toFixed(2)}`)
        .join(', ')}`
    : '';
  const first =
    r.firstSections && SECTIONS
      ? `\n      first frame ${fmt(r.firstFrameMs)} ms: ${Object.entries(r.firstSections)
          .map(([k, v]) => `${k} ${v.toFixed(1)}`)
          .join(', ')}`
      : '';
  const cpu = r.cpuPerFrame !== undefined ? `, CPU of the app's processes ${fmt(r.cpuPerFrame)} ms per frame` : '';
  console.log(
    `  ${engine.padEnd(18)} ${fmt(r.fps).padStart(5)} fps, script per frame median ${fmt(r.scriptMedian, 2)} ms, p95 ${fmt(r.scriptP95, 2)} ms, max ${fmt(r.scriptMax, 0)} ms${cpu} (${r.frames} frames, ${r.nodes} nodes)${sections}${first}${r.sprites && SECTIONS ? `\n      pictures kept: ${r.sprites}` : ''}`,
  );
}

function printThreads(before, after) {
  const busy = Object.entries(after)
    .map(([k, v]) => [k, v - (before[k] ?? 0)])
    .filter(([, v]) => v > 0.02)
    .sort((a, b) => b[1] - a[1]);
  console.log(`  CPU by thread: ${busy.map(([k, v]) => `${k} ${v.toFixed(2)} s`).join('; ')}`);
}

async function pageInWebKit(url, query = pageQuery()) {
  const configDir = mkdtempSync(join(tmpdir(), 'tenvra-mapframes-'));
  const { driver, port } = await startWebDriver(configDir);
  try {
    const app = await openAppSession(port);
    await app.setTimeout({ script: 120_000 });
    await app.setWindowSize(1280, 820).catch(() => undefined);
    const appPid = pidOfChild(driver.pid, basename(appBinary).slice(0, 15));
    await app.url(`${url}${query}&go=1`);
    await app.waitUntil(() => app.execute(() => Boolean(window.benchReady || window.benchResults)), {
      timeout: 120_000,
      interval: 100,
    });
    const cpu0 = treeCpuSeconds(appPid);
    const threads0 = threadCpuSeconds(appPid);
    await app.execute(() => window.benchGo?.());
    await app.waitUntil(() => app.execute(() => Boolean(window.benchResults)), { timeout: 120_000, interval: 250 });
    const cpu1 = treeCpuSeconds(appPid);
    if (process.argv.includes('--threads')) printThreads(threads0, threadCpuSeconds(appPid));
    const result = await app.execute(() => window.benchResults);
    // CPU time is what a loaded machine does not inflate: the app's processes, per frame drawn.
    if (result.frames) result.cpuPerFrame = ((cpu1 - cpu0) * 1000) / result.frames;
    await app.deleteSession();
    return result;
  } finally {
    driver.kill();
    removeLater(configDir);
  }
}

async function pageInChromium(query = pageQuery()) {
  return withBenchPage(async (p, url) => {
    await p.goto(`${url}${query}`, { waitUntil: 'commit' });
    return waitForResults(p);
  });
}

/** Inside the app: pointer moves over the empty sky at every refresh; times the map's frame callbacks. */
function animateAndTime(ms, done) {
  const canvas = document.querySelector('canvas.star-canvas');
  const box = canvas.getBoundingClientRect();
  // The first second at full rate is not counted: the map paints its pictures a few dozen a frame.
  const poke0 = () =>
    canvas.dispatchEvent(
      new PointerEvent('pointermove', { clientX: box.left + 4, clientY: box.bottom - 4, bubbles: true, pointerId: 1 }),
    );
  const warmUntil = performance.now() + 1500;
  const warm = () => {
    poke0();
    if (performance.now() < warmUntil) requestAnimationFrame(warm);
    else measure();
  };
  requestAnimationFrame(warm);
  function measure() {
    const original = window.requestAnimationFrame;
    const script = [];
    window.requestAnimationFrame = (cb) =>
      original.call(window, (t) => {
        const s = performance.now();
        cb(t);
        script.push(performance.now() - s);
      });
    // Pictures painted during the window (each is a new off-screen canvas).
    let painted = 0;
    const Offscreen = window.OffscreenCanvas;
    if (Offscreen) {
      window.OffscreenCanvas = class extends Offscreen {
        constructor(w, h) {
          super(w, h);
          painted++;
        }
      };
    }
    let frames = 0;
    const start = performance.now();
    const poke = () => {
      frames++;
      canvas.dispatchEvent(
        new PointerEvent('pointermove', {
          clientX: box.left + 4,
          clientY: box.bottom - 4,
          bubbles: true,
          pointerId: 1,
        }),
      );
      if (performance.now() - start < ms) original.call(window, poke);
      else {
        window.requestAnimationFrame = original;
        if (Offscreen) window.OffscreenCanvas = Offscreen;
        const sorted = script.slice(3).sort((a, b) => a - b);
        done({
          fps: script.length / ((performance.now() - start) / 1000),
          refreshes: frames / ((performance.now() - start) / 1000),
          scriptMedian: sorted[sorted.length >> 1] ?? 0,
          scriptP95: sorted[Math.floor(sorted.length * 0.95)] ?? 0,
          painted,
        });
      }
    };
    original.call(window, poke);
  }
}

async function clickText(app, xpath) {
  const el = app.$(xpath);
  await el.waitForClickable({ timeout: 10_000 });
  await el.click();
}

async function realApp(count) {
  const configDir = mkdtempSync(join(tmpdir(), 'tenvra-mapframes-'));
  const { port, driver } = await startWebDriver(configDir);
  try {
    await seedAfterFirstStart(port, configDir, count);
    const app = await openAppSession(port);
    await app.setTimeout({ script: 120_000 });
    await app.setWindowSize(1280, 820).catch(() => undefined);
    await app.executeAsync(page.waitForShell);
    await clickText(app, "//div[contains(@class,'star-toolbar')]//button[normalize-space(.)='批 100']");
    await clickText(app, "//button[@role='menuitemradio'][normalize-space(.)='300']");
    await app.waitUntil(async () => (await app.execute(() => document.body.innerText)).includes('批 300'));
    await sleep(1500);
    const size = await app.execute(() => {
      const c = document.querySelector('canvas.star-canvas');
      return `${c.clientWidth}×${c.clientHeight} at ratio ${window.devicePixelRatio}`;
    });
    const appPid = pidOfChild(driver.pid, basename(appBinary).slice(0, 15));
    const cpu0 = treeCpuSeconds(appPid);
    const threads0 = threadCpuSeconds(appPid);
    const r = await app.executeAsync(animateAndTime, APP_MS);
    const cpuPerFrame = ((treeCpuSeconds(appPid) - cpu0) * 1000) / Math.max(1, (r.fps * APP_MS) / 1000);
    if (process.argv.includes('--threads')) printThreads(threads0, threadCpuSeconds(appPid));
    await app.deleteSession();
    console.log(
      `  ${String(count).padStart(5)} contacts, 300 on the map (${size}): ${fmt(r.fps)} fps of ${fmt(r.refreshes)} refreshes/s, map script per frame median ${fmt(r.scriptMedian, 2)} ms, p95 ${fmt(r.scriptP95, 2)} ms, CPU of the app's processes ${fmt(cpuPerFrame)} ms per frame, ${r.painted} pictures painted (goal ≥ 55 fps, ≤ 8 ms; load ${load()})`,
    );
  } finally {
    driver.kill();
    removeLater(configDir);
  }
}

console.log(
  `star map frames, WebKitGTK (the app's web view under Xvfb) beside headless Chromium; load average ${load()} on ${cpus().length} cores`,
);
if (process.argv.includes('--calls')) {
  // Microseconds per canvas call in each engine (bench/graph/page/calls.ts).
  const served = await serveBenchPage();
  let webkit;
  try {
    webkit = await pageInWebKit(served.url, '?calls=1');
  } finally {
    await served.close();
  }
  const chromium = await pageInChromium('?calls=1');
  console.log('  µs per call:                               app WebKit   Chromium');
  for (const [name, us] of Object.entries(webkit))
    console.log(`  ${name.padEnd(42)} ${fmt(us).padStart(10)} ${fmt(chromium[name]).padStart(10)}`);
  process.exit(0);
}
const extra = process.argv.find((a) => a.startsWith('--query='))?.slice(8) ?? '';
if (!process.argv.includes('--app-only')) {
  console.log(
    'drawing page: 300 contacts, depth 6, 1280×820 at ratio 1, mode "rotate", one node hovered, every refresh',
  );
  const served = await serveBenchPage();
  try {
    pageLine('app WebKit', await pageInWebKit(served.url, pageQuery(extra)));
    // The least any full-view animation costs here: the same page drawing only the sky (one fill
    // of the whole view and its stars), so the figures above can be read against it.
    const floor = await pageInWebKit(served.url, pageQuery(`&skip=${encodeURIComponent(everyStepButSky)}`));
    console.log(
      `  floor in app WebKit ${fmt(floor.fps).padStart(5)} fps, CPU of the app's processes ${fmt(floor.cpuPerFrame)} ms per frame, when a frame only repaints the whole view (sky only, ${fmt(floor.scriptMedian, 2)} ms script)`,
    );
    // Interactive pan and zoom: the map moved by a hand at every frame, beside the floor's rate.
    if (!process.argv.includes('--no-hand')) {
      for (const [motion, what] of [
        ['pan', 'pan, a drag of 8 px a frame'],
        ['zoom', 'zoom, 1.2 % a frame in and out'],
      ]) {
        const r = await pageInWebKit(served.url, pageQuery(`${extra}&motion=${motion}`));
        console.log(
          `  ${what.padEnd(31)} ${fmt(r.fps).padStart(5)} fps (${fmt(r.fps / floor.fps, 2)}× the floor's rate), script per frame median ${fmt(r.scriptMedian, 2)} ms, p95 ${fmt(r.scriptP95, 2)} ms, CPU of the app's processes ${fmt(r.cpuPerFrame)} ms per frame (${fmt(r.cpuPerFrame / floor.cpuPerFrame, 2)}× the floor)${
            r.sections && SECTIONS
              ? `\n      steps (ms/frame): ${Object.entries(r.sections)
                  .map(([k, v]) => `${k} ${v.toFixed(2)}`)
                  .join(', ')}`
              : ''
          }`,
        );
      }
    }
  } finally {
    await served.close();
  }
  if (!process.argv.includes('--webkit-only')) pageLine('headless Chromium', await pageInChromium(pageQuery(extra)));
}
if (!process.argv.includes('--page-only')) {
  console.log('the real app, mode "rotate", drawn at every refresh:');
  for (const count of sizes) await realApp(count);
}
console.log(`load average after: ${load()}`);
