// Import of N vCards (about 500 bytes each) through the real app's import, from the file to rows
// in tenvra.db, and the export of the same contacts to a file; beside the time the sqlite3 shell
// takes to insert the same rows in one transaction. Figures are printed, not asserted.
// 1 000 cards by default; TRANSFER_BENCH_ROWS=10000 (or TENVRA_BENCH_FULL=1) for the full size.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import Database from 'better-sqlite3';
import { openAppSession, startWebDriver } from '../../test/kit/appDriver.mjs';
import { fmt } from '../host/common.mjs';

const ROWS = Number(process.env.TRANSFER_BENCH_ROWS ?? (process.env.TENVRA_BENCH_FULL ? 10_000 : 1_000));
const dir = mkdtempSync(join(tmpdir(), 'tenvra-transfer-bench-'));
const vcfPath = join(dir, 'contacts.vcf');
const savePath = join(dir, 'export.vcf');
const families = ['王', '李', '张', '刘', '陈', '杨', '赵', '黄', '周', '吴'];
const categories = ['客户', '朋友', '同事', '投资人', '同学', '家人', '合作伙伴', '供应商'];

function person(i) {
  const phone = `139${String(i).padStart(8, '0')}`;
  return {
    name: `${families[i % 10]}测试${i}`,
    company: `星河科技第${i % 300}分公司`,
    role: '产品经理',
    phone,
    email: `person${i}@example.com`,
    city: '上海',
    birthday: `19${String(60 + (i % 40))}-0${1 + (i % 9)}-1${i % 10}`,
    notes: `在第 ${i % 50} 届行业大会上认识，喜欢喝茶和徒步。下次见面聊一聊新项目的进展和合作的可能，顺便介绍两位做硬件的朋友。`,
    category: categories[i % 8],
  };
}

const cards = [];
for (let i = 0; i < ROWS; i++) {
  const p = person(i);
  cards.push(
    [
      'BEGIN:VCARD',
      'VERSION:3.0',
      `N:${p.name.slice(0, 1)};${p.name.slice(1)};;;`,
      `FN:${p.name}`,
      `ORG:${p.company}`,
      `TITLE:${p.role}`,
      `TEL;TYPE=CELL:${p.phone}`,
      `EMAIL;TYPE=INTERNET:${p.email}`,
      `ADR;TYPE=WORK:;;;${p.city};;;`,
      `BDAY:${p.birthday}`,
      `NOTE:${p.notes}`,
      `CATEGORIES:${p.category}`,
      'END:VCARD',
    ].join('\r\n'),
  );
}
writeFileSync(vcfPath, `${cards.join('\r\n')}\r\n`);
const fileMiB = statSync(vcfPath).size / (1 << 20);

// The peer: the same rows inserted by the sqlite3 shell in one transaction.
function sqlitePeerMs() {
  const file = join(dir, 'peer.db');
  const db = new Database(file);
  db.exec(
    `CREATE TABLE contacts (id TEXT PRIMARY KEY, user_id TEXT, name TEXT, role TEXT, company TEXT, industry TEXT, city TEXT, phone TEXT, email TEXT, notes TEXT, resource_tags TEXT, met_at TEXT, birthday TEXT, preferences TEXT, strength INTEGER DEFAULT 50, last_contact_at TEXT, interaction_count INTEGER DEFAULT 0, category_id TEXT, is_demo INTEGER DEFAULT 0, created_at TEXT, updated_at TEXT, deleted_at TEXT, synced INTEGER DEFAULT 0)`,
  );
  db.close();
  const q = (s) => `'${String(s).replace(/'/g, "''")}'`;
  const lines = ['BEGIN;'];
  for (let i = 0; i < ROWS; i++) {
    const p = person(i);
    lines.push(
      `INSERT INTO contacts (id, user_id, name, role, company, city, phone, email, notes, birthday, category_id, created_at, updated_at, synced) VALUES (${q(`id-${i}`)}, 'dev', ${q(p.name)}, ${q(p.role)}, ${q(p.company)}, ${q(p.city)}, ${q(p.phone)}, ${q(p.email)}, ${q(p.notes)}, ${q(p.birthday)}, ${q(`cat-${i % 8}`)}, 'T', 'T', 0);`,
    );
  }
  lines.push('COMMIT;');
  const sqlFile = join(dir, 'peer.sql');
  writeFileSync(sqlFile, lines.join('\n'));
  const t0 = process.hrtime.bigint();
  execFileSync('sqlite3', [file, `.read ${sqlFile}`]);
  return Number(process.hrtime.bigint() - t0) / 1e6;
}

// Waits inside the page (one WebDriver command) so that polling does not compete with the work measured.
async function waitInPage(app, selector, text = '', timeout = 120_000) {
  const ok = await app.executeAsync(
    (sel, txt, limit, done) => {
      const found = () => {
        const el = sel.startsWith('/')
          ? document.evaluate(sel, document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue
          : document.querySelector(sel);
        return el && (!txt || el.textContent.includes(txt));
      };
      if (found()) return done(true);
      const observer = new MutationObserver(() => {
        if (!found()) return;
        observer.disconnect();
        done(true);
      });
      observer.observe(document.body, { childList: true, subtree: true, characterData: true });
      setTimeout(() => {
        observer.disconnect();
        done(false);
      }, limit);
    },
    selector,
    text,
    timeout,
  );
  if (!ok) throw new Error(`timed out waiting for ${selector} ${text}`);
}

const { driver, port } = await startWebDriver(dir, { TENVRA_SAVE_PATH: savePath });
const app = await openAppSession(port);
try {
  await waitInPage(app, '[data-testid="import-file"]', '', 30_000);
  await app.execute(() => document.querySelector('[data-testid="import-file"]')?.removeAttribute('hidden'));
  // The contacts view (its table is what shows the imported rows), not the star map.
  await app.keys(['Control', '2']);

  const t0 = Date.now();
  await app.$('[data-testid="import-file"]').addValue(vcfPath);
  await waitInPage(app, '[data-testid="import-add-count"]');
  const readMs = Date.now() - t0;
  const t1 = Date.now();
  await app.$("//button[normalize-space(.)='确认导入']").click();
  const stored = new Database(join(dir, 'tenvra.db'), { readonly: true });
  const countRows = () => stored.prepare('SELECT count(*) AS n FROM contacts WHERE deleted_at IS NULL').get().n;
  // The rows land in one transaction: the count jumps from 0 to all of them.
  while (countRows() < ROWS && Date.now() - t1 < 120_000) await new Promise((r) => setTimeout(r, 10));
  const writeMs = Date.now() - t1;
  await waitInPage(app, '.shell-toast', `已导入 ${ROWS} 位联系人`);
  const toastMs = Date.now() - t1;
  const count = countRows();
  stored.close();
  // Marks the page sets on the way, for where the time goes.
  const marks = await app.execute(() => performance.getEntriesByType('mark').map((m) => [m.name, m.startTime]));
  const at = Object.fromEntries(marks);
  const span = (a, b) => (at[a] !== undefined && at[b] !== undefined ? `${fmt(at[b] - at[a], 0)} ms` : '?');

  await waitInPage(app, "//div[contains(@class,'ct-tools')]//button[normalize-space(.)='导出']");
  await app.$("//div[contains(@class,'ct-tools')]//button[normalize-space(.)='导出']").click();
  const t2 = Date.now();
  await app.$("//div[@role='dialog']//button[normalize-space(.)='导出']").click();
  await waitInPage(app, '.shell-toast', `已导出 ${ROWS} 位联系人`);
  const exportMs = Date.now() - t2;
  const exportMiB = readFileSync(savePath).length / (1 << 20);

  const peerMs = sqlitePeerMs();
  console.log(`transfer: ${ROWS} vCards, ${fmt(fileMiB, 2)} MiB, ${count} rows stored (real app, WebKitGTK)`);
  console.log(
    `  import: file → preview ${readMs} ms, confirm → rows in tenvra.db ${writeMs} ms, total ${readMs + writeMs} ms (goal ≤ 2000)`,
  );
  console.log(
    `          in the page: file read ${span('import:start', 'import:loaded')}, parse ${span('import:loaded', 'import:parsed')}, ` +
      `confirm → batch sent ${span('import:confirm', 'importContacts:write')}, batch through the bridge ${span('importContacts:write', 'importContacts:written')}`,
  );
  console.log(`          confirm → toast ${toastMs} ms (includes drawing the table of the new contacts)`);
  console.log(`  export: ${exportMs} ms for ${fmt(exportMiB, 2)} MiB (goal ≤ 2000)`);
  console.log(
    `  sqlite3 shell inserting the same rows in one transaction: ${fmt(peerMs, 0)} ms; import/sqlite3 = ${fmt((readMs + writeMs) / peerMs, 1)}×`,
  );
} catch (error) {
  console.log(await app.execute(() => document.body.innerText.slice(0, 600)));
  throw error;
} finally {
  await app.deleteSession().catch(() => undefined);
  driver.kill();
  rmSync(dir, { recursive: true, force: true });
}
