import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createSqliteInvoke, type SqliteInvoke } from '../test/sqliteBridge';
import { createBridge, rowsOfColumns, type BridgeHandle, type InvokeFn } from './bridge';

describe('bridge over a real database', () => {
  let host: SqliteInvoke;
  let db: BridgeHandle;

  beforeEach(async () => {
    host = createSqliteInvoke();
    db = await createBridge(host.invoke).load('sqlite:test.db');
    await db.execute('CREATE TABLE t (i INTEGER, r REAL, s TEXT, b BLOB, n TEXT)');
  });
  afterEach(() => host.dispose());

  it('binds numbers as floats so integer columns keep integers and text columns get the float text', async () => {
    await db.execute('INSERT INTO t (i, r, s) VALUES (?, ?, ?)', [1, 2, 1]);
    await db.execute('INSERT INTO t (i, r, s) VALUES (?, ?, ?)', [2.5, 2.5, 'x']);
    const rows = await db.select(
      'SELECT i, typeof(i) AS ti, r, typeof(r) AS tr, s, typeof(s) AS ts FROM t ORDER BY rowid',
    );
    expect(rows).toEqual([
      { i: 1, ti: 'integer', r: 2, tr: 'real', s: '1.0', ts: 'text' },
      { i: 2.5, ti: 'real', r: 2.5, tr: 'real', s: 'x', ts: 'text' },
    ]);
  });

  it('binds null as NULL and booleans, lists and objects as their JSON text', async () => {
    await db.execute('INSERT INTO t (s, n, b, r) VALUES (?, ?, ?, ?)', [true, null, [1, 'a'], { k: 2 }]);
    const [row] = await db.select('SELECT s, n, typeof(n) AS tn, b, r FROM t');
    expect(row).toEqual({ s: 'true', n: null, tn: 'null', b: '[1,"a"]', r: '{"k":2}' });
  });

  it('decodes each storage class: NULL, integer, real, non-finite real, text and blob', async () => {
    const [row] = await db.select(
      "SELECT NULL AS a, 50 AS b, 2.5 AS c, 1e999 AS d, 'héllo' AS e, x'00ff10' AS f, COUNT(*) AS g FROM t",
    );
    expect(row).toEqual({ a: null, b: 50, c: 2.5, d: null, e: 'héllo', f: [0, 255, 16], g: 0 });
  });

  it('keeps the column order of the result, a repeated name taking the later value', async () => {
    const [row] = await db.select("SELECT 1 AS z, 2 AS a, 3 AS z, 'm' AS m");
    expect(Object.keys(row)).toEqual(['z', 'a', 'm']);
    expect(row).toEqual({ z: 3, a: 2, m: 'm' });
  });

  it('reports rows affected and the last inserted id, and sends an empty value list by default', async () => {
    await db.execute("INSERT INTO t (s) VALUES ('a')");
    const result = await db.execute("INSERT INTO t (s) VALUES ('b')");
    expect(result).toEqual({ rowsAffected: 1, lastInsertId: 2 });
    expect(await db.execute("UPDATE t SET n = 'x'")).toMatchObject({ rowsAffected: 2 });
    expect(host.calls.at(-1)).toEqual({
      cmd: 'plugin:sql|execute',
      args: { db: 'sqlite:test.db', query: "UPDATE t SET n = 'x'", values: [] },
    });
  });

  it('keeps the data when the same connection is loaded again, and get() needs no host call', async () => {
    await db.execute("INSERT INTO t (s) VALUES ('kept')");
    const bridge = createBridge(host.invoke);
    expect((await bridge.load('sqlite:test.db')).path).toBe('sqlite:test.db');
    const before = host.calls.length;
    const again = bridge.get('sqlite:test.db');
    expect(host.calls.length).toBe(before);
    expect(await again.select('SELECT s FROM t')).toEqual([{ s: 'kept' }]);
  });

  it.each([
    ['a statement SQLite refuses', 'SELEKT 1', 'error returned from database: near "SELEKT": syntax error'],
    ['a missing table', 'SELECT * FROM nowhere', 'error returned from database: no such table: nowhere'],
  ])('rejects %s with the bridge text as an Error', async (_case, query, message) => {
    const failure = await db.select(query).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(message);
  });

  it('refuses a bad connection string and a database that was never loaded', async () => {
    const bridge = createBridge(host.invoke);
    await expect(bridge.load('tenvra.db')).rejects.toThrow('invalid connection url: tenvra.db');
    await expect(bridge.load('postgres:x')).rejects.toThrow('invalid connection url: postgres:x');
    await expect(bridge.get('sqlite:other.db').execute('SELECT 1')).rejects.toThrow(
      'database sqlite:other.db not loaded',
    );
  });
});

describe('bridge client', () => {
  it.each([
    ['a string', 'database locked', 'database locked'],
    ['an Error', new Error('disk full'), 'disk full'],
    ['an object with a message', { message: 'no access' }, 'no access'],
    ['an object without a message', { code: 7 }, '{"code":7}'],
  ])('turns a rejection carrying %s into an Error with its text', async (_case, reason, message) => {
    const invoke: InvokeFn = () => Promise.reject(reason);
    const failure = await createBridge(invoke)
      .get('sqlite:x')
      .select('SELECT 1')
      .catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(message);
  });

  it('uses the host global when no invoke function is given, and fails clearly without it', async () => {
    const bridge = createBridge();
    await expect(bridge.load('sqlite:x.db')).rejects.toThrow('desktop host bridge is not available');
    const host = createSqliteInvoke();
    (globalThis as Record<string, unknown>).__TENVRA__ = { invoke: host.invoke };
    try {
      const db = await bridge.load('sqlite:x.db');
      expect(await db.select('SELECT 7 AS n')).toEqual([{ n: 7 }]);
    } finally {
      delete (globalThis as Record<string, unknown>).__TENVRA__;
      host.dispose();
    }
  });
});

describe('rowsOfColumns', () => {
  it('keeps a "__proto__" column as a key of its own and lets a repeated name take the later value', () => {
    const [row] = rowsOfColumns({ columns: ['__proto__', 'b', 'b'], rows: [[1, 2, 3]] });
    expect(Object.getPrototypeOf(row)).toBe(Object.prototype);
    expect(JSON.stringify(row)).toBe('{"__proto__":1,"b":3}');
    expect(rowsOfColumns(null)).toEqual([]);
  });

  // Each case: the reply's columns and one row, the shape, and the row as JSON text (key order counts).
  it.each([
    [
      'fills fixed fields at their place in the key order',
      ['a', 'c'],
      [1, 3],
      ['a', 'b', 'c'],
      { b: 'x' },
      '{"a":1,"b":"x","c":3}',
    ],
    ['lets a column of the reply win over a fixed field', ['a', 'b'], [1, 2], ['a', 'b'], { b: 'x' }, '{"a":1,"b":2}'],
    ['gives a shape key neither fixed nor read null', ['a'], [1], ['a', 'b'], {}, '{"a":1,"b":null}'],
    [
      'keeps a key the prototype has as null, not as its function',
      ['a'],
      [1],
      ['a', 'constructor'],
      {},
      '{"a":1,"constructor":null}',
    ],
    [
      'puts columns outside the shape after its keys',
      ['z', 'a'],
      [9, 1],
      ['a', 'b'],
      { b: null },
      '{"a":1,"b":null,"z":9}',
    ],
    [
      'keeps a fixed "__proto__" an own key',
      ['a'],
      [1],
      ['__proto__', 'a'],
      { ['__proto__']: 7 },
      '{"__proto__":7,"a":1}',
    ],
  ] as const)('with a shape %s', (_name, columns, cells, keys, fixed, text) => {
    const fixedFields = JSON.parse(JSON.stringify(fixed)) as Record<string, unknown>;
    const rows = rowsOfColumns({ columns, rows: [cells, cells] }, { keys, fixed: fixedFields });
    expect(rows.map((row) => JSON.stringify(row))).toEqual([text, text]);
    expect(Object.getPrototypeOf(rows[0])).toBe(Object.prototype);
    // Rows are objects of their own, not one shared template.
    expect(rows[0]).not.toBe(rows[1]);
  });
});
