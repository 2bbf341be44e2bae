// select of 10 000 contact rows × 22 columns from the page through the bridge, parsed,
// and the three reads of a load, against the sqlite3 shell producing -json for the same queries.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import Database from 'better-sqlite3';
import { openAppSession, startWebDriver } from '../../test/kit/appDriver.mjs';
import { sampleContact, sampleStamp } from '../../test/kit/sampleContact.mjs';
import { median } from '../../test/kit/stats.mjs';
import { fmt } from './common.mjs';

const ROWS = 10_000;
const RUNS = 7;
const owner = 'dev-bench';
// The 22 synced columns, in the order the app selects them.
const contactColumns = Object.keys(sampleContact(0, owner));

const queries = {
  contacts: `SELECT ${contactColumns.join(', ')} FROM contacts WHERE user_id = '${owner}' AND deleted_at IS NULL ORDER BY strength DESC`,
  categories: `SELECT id, user_id, name, color, sort, preset_key, created_at, updated_at, deleted_at FROM rel_categories WHERE user_id = '${owner}' AND deleted_at IS NULL ORDER BY sort ASC`,
  reminders: `SELECT contact_id, frequency_days, enabled FROM reminders WHERE user_id = '${owner}' AND deleted_at IS NULL AND enabled = 1`,
};

function makeDatabase(file) {
  const db = new Database(file);
  db.exec(`CREATE TABLE contacts (id TEXT PRIMARY KEY, user_id TEXT, name TEXT, role TEXT, company TEXT, industry TEXT, city TEXT, phone TEXT, email TEXT, notes TEXT, resource_tags TEXT, met_at TEXT, birthday TEXT, preferences TEXT, strength INTEGER DEFAULT 50, last_contact_at TEXT, interaction_count INTEGER DEFAULT 0, category_id TEXT, is_demo INTEGER DEFAULT 0, created_at TEXT, updated_at TEXT, deleted_at TEXT, synced INTEGER DEFAULT 0);
    CREATE TABLE rel_categories (id TEXT PRIMARY KEY, user_id TEXT, name TEXT, color TEXT, sort INTEGER DEFAULT 0, preset_key TEXT DEFAULT '', created_at TEXT, updated_at TEXT, deleted_at TEXT, synced INTEGER DEFAULT 0);
    CREATE TABLE reminders (contact_id TEXT PRIMARY KEY, user_id TEXT, frequency_days INTEGER DEFAULT 30, enabled INTEGER DEFAULT 1, updated_at TEXT, deleted_at TEXT, synced INTEGER DEFAULT 0);
    CREATE TABLE sync_meta (key TEXT PRIMARY KEY, value TEXT);`);
  const insert = db.prepare(
    `INSERT INTO contacts (${contactColumns.join(', ')}, synced) VALUES (${contactColumns.map((c) => `@${c}`).join(', ')}, 0)`,
  );
  const cat = db.prepare(`INSERT INTO rel_categories VALUES (?, ?, ?, ?, ?, '', ?, ?, NULL, 0)`);
  const rem = db.prepare(`INSERT INTO reminders VALUES (?, ?, ?, 1, ?, NULL, 0)`);
  db.transaction(() => {
    for (let c = 0; c < 8; c++) cat.run(`cat-${c}`, owner, `分类 ${c}`, '#5856d6', c + 1, sampleStamp, sampleStamp);
    for (let i = 0; i < ROWS; i++) {
      const contact = sampleContact(i, owner);
      insert.run(contact);
      if (i % 3 === 0) rem.run(contact.id, owner, 30, sampleStamp);
    }
  })();
  db.close();
}

function shellMs(file, sql) {
  const t0 = process.hrtime.bigint();
  execFileSync('sqlite3', ['-json', file, sql], { maxBuffer: 256 << 20 });
  return Number(process.hrtime.bigint() - t0) / 1e6;
}

const configDir = mkdtempSync(join(tmpdir(), 'tenvra-bench-'));
const file = join(configDir, 'bench.db');
makeDatabase(file);

const { port, driver } = await startWebDriver(configDir);
const app = await openAppSession(port);
try {
  const inPage = await app.executeAsync(
    async (q, runs, done) => {
      const bridge = window.__TENVRA__;
      const db = JSON.parse(await bridge.invoke('plugin:sql|load', { db: 'sqlite:bench.db' }));
      const time = async (work) => {
        const out = [];
        for (let i = 0; i < runs; i++) {
          const t0 = performance.now();
          await work();
          out.push(performance.now() - t0);
        }
        return out;
      };
      // As the app reads: names once, rows as value lists, made into objects in the page.
      const select = async (query) => {
        const { columns, rows } = JSON.parse(
          await bridge.invoke('plugin:sql|select_columns', { db, query, values: [] }),
        );
        return rows.map((cells) => {
          const row = {};
          for (let i = 0; i < columns.length; i++) row[columns[i]] = cells[i];
          return row;
        });
      };
      const selectObjects = async (query) =>
        JSON.parse(await bridge.invoke('plugin:sql|select', { db, query, values: [] }));
      const rows = (await select(q.contacts)).length;
      const contacts = await time(() => select(q.contacts));
      const objects = await time(() => selectObjects(q.contacts));
      let text = '';
      const transfer = await time(async () => {
        text = await bridge.invoke('plugin:sql|select_columns', { db, query: q.contacts, values: [] });
      });
      const parse = await time(async () => JSON.parse(text));
      const load = await time(() => Promise.all([select(q.contacts), select(q.categories), select(q.reminders)]));
      done({ rows, contacts, objects, load, transfer, parse, bytes: text.length });
    },
    queries,
    RUNS,
  );
  const shellContacts = [];
  const shellLoad = [];
  for (let i = 0; i < RUNS; i++) {
    shellContacts.push(shellMs(file, queries.contacts));
    shellLoad.push(
      shellMs(file, queries.contacts) + shellMs(file, queries.categories) + shellMs(file, queries.reminders),
    );
  }
  const a = median(inPage.contacts);
  const b = median(shellContacts);
  const c = median(inPage.load);
  const d = median(shellLoad);
  console.log(
    `bridge select: ${inPage.rows} rows × 22 columns, page → bridge → parsed: median ${fmt(a)} ms; sqlite3 -json shell: ${fmt(b)} ms; ratio ${fmt(a / b, 2)}× (goal ≤ 2×)`,
  );
  console.log(
    `  the same rows as one object each (names repeated in every row): median ${fmt(median(inPage.objects))} ms`,
  );
  console.log(
    `  of which the reply text reaching the page: ${fmt(median(inPage.transfer))} ms for ${(inPage.bytes / 1e6).toFixed(1)} M characters; JSON.parse in the page: ${fmt(median(inPage.parse))} ms`,
  );
  console.log(
    `load (contacts + categories + reminders), page → bridge → parsed: median ${fmt(c)} ms; sqlite3 -json shell, same three queries: ${fmt(d)} ms; ratio ${fmt(c / d, 2)}× (goal ≤ 2×)`,
  );
} finally {
  await app.deleteSession().catch(() => undefined);
  driver.kill();
  rmSync(configDir, { recursive: true, force: true });
}
