// The SQLite stand-in against the shared case table that the host's own tests run too.
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import cases from './bridge-cases.json';
import { rowsOfColumns } from '../data/bridge';
import { createSqliteInvoke, type SqliteInvoke } from './sqliteBridge';

const db = 'sqlite:cases.db';
let host: SqliteInvoke;

beforeEach(() => {
  host = createSqliteInvoke();
});
afterEach(() => host.dispose());

/** What the page gets: the parsed reply, or the text it was refused with. */
async function call(cmd: string, args: Record<string, unknown>): Promise<{ reply?: unknown; refusal?: unknown }> {
  try {
    return { reply: JSON.parse((await host.invoke(cmd, args)) as string) };
  } catch (refusal) {
    return { refusal };
  }
}

const select = async (query: string, values: unknown[] = []) =>
  (await call('plugin:sql|select', { db, query, values })).reply;

// JSON text keeps the column order; a REAL's ".0" is lost on the page, as it is with the host.
const asText = (value: unknown) => JSON.stringify(value);

describe('connection strings', () => {
  it.each(cases.connections.map((c) => [c.name, c] as const))('%s', async (_name, c) => {
    const loaded = await call('plugin:sql|load', { db: c.db });
    if (c.file !== undefined) {
      expect(loaded).toEqual({ reply: c.db });
      expect(existsSync(join(host.dir, c.file))).toBe(true);
      expect(await call('plugin:sql|locate', { db: c.db })).toEqual({ reply: join(host.dir, c.file) });
    } else {
      expect(loaded).toEqual({ refusal: c.error });
      expect(readdirSync(host.dir)).toEqual([]);
      expect(await call('plugin:sql|locate', { db: c.db })).toEqual({ refusal: c.error });
    }
  });
});

describe('on a loaded database', () => {
  beforeEach(async () => {
    await host.invoke('plugin:sql|load', { db });
  });

  it.each(cases.binding.cases.map((c) => [c.name, c] as const))('binds %s', async (_name, c) => {
    await call('plugin:sql|execute', { db, query: `CREATE TABLE v (value ${c.column})`, values: [] });
    expect(
      await call('plugin:sql|execute', { db, query: 'INSERT INTO v (value) VALUES (?)', values: [c.value] }),
    ).toEqual({
      reply: [1, 1],
    });
    const rows = await select('SELECT value, typeof(value) AS type FROM v');
    expect(asText(rows)).toBe(asText([{ value: c.stored, type: c.type }]));
  });

  it.each(cases.decoding.map((c) => [c.name, c] as const))('decodes %s', async (_name, c) => {
    const values = 'values' in c ? c.values : [];
    expect(asText(await select(c.query, values))).toBe(asText(c.rows));
    // The same rows with each column name sent once.
    const columns = (await call('plugin:sql|select_columns', { db, query: c.query, values })).reply;
    expect(asText(rowsOfColumns(columns))).toBe(asText(c.rows));
  });

  describe('refusals', () => {
    beforeEach(async () => {
      for (const query of cases.refusals.setup) await host.invoke('plugin:sql|execute', { db, query, values: [] });
    });

    it.each(cases.refusals.cases.map((c) => [c.name, c] as const))('%s', async (_name, c) => {
      const args = { db: 'db' in c ? c.db : db, query: c.query, values: c.values };
      expect(await call(`plugin:sql|${c.command}`, args)).toEqual({ refusal: c.error });
      expect(asText(await select(cases.refusals.check.query))).toBe(asText(cases.refusals.check.rows));
    });
  });
});

describe('what the command router checks before the bridge', () => {
  it.each([
    ['a missing connection string', 'plugin:sql|load', {}, 'missing text argument: db'],
    [
      'values that are no list',
      'plugin:sql|execute',
      { db, query: 'SELECT 1', values: { a: 1 } },
      'argument values must be a list',
    ],
    ['an unknown command', 'plugin:sql|drop', { db }, 'command plugin:sql|drop not allowed'],
  ])('refuses %s', async (_case, cmd, args, text) => {
    await host.invoke('plugin:sql|load', { db });
    expect(await call(cmd, args)).toEqual({ refusal: text });
  });

  it('closes a loaded database once, answering whether it was loaded', async () => {
    await host.invoke('plugin:sql|load', { db });
    expect(await call('plugin:sql|close', { db })).toEqual({ reply: true });
    expect(await call('plugin:sql|close', { db })).toEqual({ reply: false });
    expect(await call('plugin:sql|select', { db, query: 'SELECT 1', values: [] })).toEqual({
      refusal: `database ${db} not loaded`,
    });
  });
});
