// What the open app costs while the user leaves it alone: CPU-seconds per second of the app's
// process tree (host, web and network processes) in the contacts view, the reference, and in each
// motion mode of the star map showing 300 contacts at once, with the window focused and unfocused.
//
//   node bench/host/mapCpu.mjs            short windows (the default run of bench/run.sh)
//   node bench/host/mapCpu.mjs --full     longer windows, each measured three times, at 60, 300 and 1 000 contacts
//   TENVRA_BENCH_SIZES=60,1000 ...        contacts in the database (the map shows up to 300 of them)
//   TENVRA_BINARY=/path/to/tenvra ...     another build, e.g. an earlier commit's
//
// Needs a display (xvfb-run) and xdotool, which takes the keyboard focus away from the window.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import Database from 'better-sqlite3';
import { openAppSession, startWebDriver } from '../../test/kit/appDriver.mjs';
import { appBinary } from '../../test/kit/paths.mjs';
import { median } from '../../test/kit/stats.mjs';
import { fmt, pidOfChild, treeCpuSeconds } from './common.mjs';

const FULL = process.argv.includes('--full') || process.env.TENVRA_BENCH_FULL === '1';
const sizes = process.env.TENVRA_BENCH_SIZES
  ? process.env.TENVRA_BENCH_SIZES.split(',').map(Number)
  : FULL
    ? [60, 300, 1000]
    : [300];
let CONTACTS = 300;
const SETTLE_MS = FULL ? 3000 : 1500;
const WINDOW_MS = FULL ? 10_000 : 3000;
const REPEATS = FULL ? 3 : 1;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function seed(file, owner) {
  const db = new Database(file);
  const now = new Date().toISOString();
  const colors = ['#e0504f', '#d48a20', '#34c759', '#4aa3df', '#5856d6', '#af52de'];
  db.transaction(() => {
    const category =
      db.prepare(`INSERT INTO rel_categories (id, user_id, name, color, sort, preset_key, created_at, updated_at, synced)
      VALUES (?, ?, ?, ?, ?, '', ?, ?, 0)`);
    colors.forEach((color, i) => category.run(`cat-${i}`, owner, `分类 ${i}`, color, i + 1, now, now));
    const contact =
      db.prepare(`INSERT INTO contacts (id, user_id, name, company, strength, last_contact_at, interaction_count,
      category_id, created_at, updated_at, synced) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)`);
    for (let i = 0; i < CONTACTS; i++) {
      const last = new Date(Date.now() - ((i * 13) % 120) * 86_400_000).toISOString();
      contact.run(
        `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`,
        owner,
        `联系人 ${i}`,
        `公司 ${i % 40}`,
        95 - ((i * 37) % 80),
        last,
        (i * 5) % 45,
        i % 3 === 2 ? null : `cat-${i % colors.length}`,
        now,
        now,
      );
    }
  })();
  db.close();
}

async function waitForShell(app) {
  await app.$('.sidebar').waitForDisplayed({ timeout: 30_000 });
  await app.waitUntil(async () => (await app.$$('.spinner').length) === 0, { timeout: 30_000 });
}

const click = async (app, xpath) => {
  const el = app.$(xpath);
  await el.waitForClickable({ timeout: 10_000 });
  await el.click();
};
const navButton = (n) => `(//button[contains(@class,'nav-button')])[${n}]`;
const toolbarButton = (text) => `//div[contains(@class,'star-toolbar')]//button[normalize-space(.)='${text}']`;

/** Up to 300 contacts at once on the map, the largest batch. */
async function showAllContactsOnTheMap(app) {
  if (CONTACTS <= 100) return;
  await click(app, toolbarButton('批 100'));
  await click(app, `//button[@role='menuitemradio'][normalize-space(.)='300']`);
  await app.waitUntil(async () => (await app.execute(() => document.body.innerText)).includes('批 300'));
}

/** Frames the page asks the display for, counted from here on. */
async function countFrames(app) {
  await app.execute(() => {
    const w = window;
    if (w.__benchFrames !== undefined) return;
    w.__benchFrames = 0;
    const request = w.requestAnimationFrame.bind(w);
    w.requestAnimationFrame = (callback) => {
      w.__benchFrames++;
      return request(callback);
    };
  });
}
const framesSoFar = (app) => app.execute(() => window.__benchFrames ?? 0);

const xdotool = (...args) => execFileSync('xdotool', args).toString().trim().split('\n')[0];

/**
 * Gives the keyboard focus to the app's window or to no window at all (focus None: no window
 * manager runs under Xvfb, and with the focus on the root window the window under the pointer
 * would still take the keys), then waits until the page has seen the change.
 */
async function setFocus(app, appPid, focused) {
  xdotool('windowfocus', focused ? xdotool('search', '--onlyvisible', '--pid', String(appPid)) : '0');
  await app.waitUntil(async () => (await app.execute(() => document.hasFocus())) === focused, {
    timeout: 5000,
    timeoutMsg: `the page did not become ${focused ? 'focused' : 'unfocused'}`,
  });
}

async function measure(app, appPid, label, results) {
  const rates = [];
  const frames = [];
  for (let i = 0; i < REPEATS; i++) {
    await sleep(SETTLE_MS);
    const cpu0 = treeCpuSeconds(appPid);
    const f0 = await framesSoFar(app);
    const t0 = performance.now();
    await sleep(WINDOW_MS);
    const cpu1 = treeCpuSeconds(appPid);
    const seconds = (performance.now() - t0) / 1000;
    const f1 = await framesSoFar(app);
    rates.push((cpu1 - cpu0) / seconds);
    frames.push((f1 - f0) / seconds);
  }
  const focus = await app.execute(() => document.hasFocus());
  const line = { label, cpu: median(rates), fps: median(frames), focus };
  results.push(line);
  const perFrame =
    line.fps > 0 ? `${fmt((1000 * line.cpu) / line.fps, 0).padStart(4)} ms CPU/frame` : '                 ';
  console.log(
    `  ${label.padEnd(22)} ${fmt(line.cpu, 3)} CPU-s/s  ${fmt(line.fps, 1).padStart(5)} frames/s  ${perFrame}  (page focused: ${focus})`,
  );
}

async function runSize() {
  const configDir = mkdtempSync(join(tmpdir(), 'tenvra-mapcpu-'));
  const { port, driver } = await startWebDriver(configDir);
  let app = await openAppSession(port);
  try {
    await waitForShell(app);
    const owner = await app.execute(() => localStorage.getItem('tenvra_device_id'));
    await app.deleteSession();
    await sleep(800);
    seed(join(configDir, 'tenvra.db'), owner);
    app = await openAppSession(port);
    await waitForShell(app);
    // The kernel keeps the first 15 characters of a process's name.
    const appPid = pidOfChild(driver.pid, basename(appBinary).slice(0, 15));
    if (!appPid) throw new Error('the app process was not found');
    await countFrames(app);

    console.log(
      `star map idle cost: ${CONTACTS} contacts, ${Math.min(CONTACTS, 300)} on the map (${basename(appBinary)} ${appBinary}), ${WINDOW_MS / 1000} s windows after ${SETTLE_MS / 1000} s, median of ${REPEATS}; CPU of the app's process tree, Xvfb not counted`,
    );
    // On a busy machine the app gets less CPU than it asks for, and an unthrottled loop shows fewer frames.
    console.log(
      `  load average before: ${loadavg()
        .map((n) => n.toFixed(2))
        .join(' ')}`,
    );
    const results = [];
    await click(app, navButton(2));
    await measure(app, appPid, 'contacts view (reference)', results);

    await click(app, navButton(1));
    await app.$('canvas.star-canvas').waitForDisplayed({ timeout: 10_000 });
    await showAllContactsOnTheMap(app);
    for (const [mode, next] of [
      ['⟳ 旋转', '◉ 呼吸'],
      ['◉ 呼吸', '⏸\uFE0E 静止'],
      ['⏸\uFE0E 静止', '⟳ 旋转'],
    ]) {
      await measure(app, appPid, `${mode}, focused`, results);
      await setFocus(app, appPid, false);
      await measure(app, appPid, `${mode}, unfocused`, results);
      await setFocus(app, appPid, true);
      await click(app, toolbarButton(mode));
      await app.$(toolbarButton(next)).waitForDisplayed({ timeout: 5000 });
    }
    const reference = results[0].cpu;
    const worst = (re) => Math.max(...results.filter((r) => re.test(r.label)).map((r) => r.cpu));
    console.log(
      `  load average after: ${loadavg()
        .map((n) => n.toFixed(2))
        .join(' ')}`,
    );
    console.log(
      `  goals: still ≤ 0.05 (${fmt(worst(/静止/), 3)}); turning/breathing focused ≤ 0.3 (${fmt(worst(/(旋转|呼吸), focused/), 3)}), unfocused ≤ 0.1 (${fmt(worst(/(旋转|呼吸), unfocused/), 3)}); contacts view ${fmt(reference, 3)}`,
    );
  } finally {
    await app.deleteSession().catch(() => undefined);
    driver.kill();
    await sleep(500);
    rmSync(configDir, { recursive: true, force: true });
  }
}

for (const size of sizes) {
  CONTACTS = size;
  await runSize();
}
