// A stand-in for the host's SQL bridge, backed by better-sqlite3, for tests that
// need a real database. It binds, decodes, fails and replies as the host does; the
// shared case table (test/bridge-cases.json) holds both to the same rules.
import Database from 'better-sqlite3';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import type { InvokeFn } from '../data/bridge';

export interface SqliteInvoke {
  invoke: InvokeFn;
  /** The directory that stands in for the application's configuration folder. */
  dir: string;
  /** Every command received, in order; lets a test see what was sent. */
  calls: { cmd: string; args: Record<string, unknown> }[];
  /** Direct access to a loaded database, for arranging and inspecting rows. */
  raw(connection: string): Database.Database;
  dispose(): void;
}

type Bound = string | number | null;

const databaseErrorPrefix = 'error returned from database: ';

// The host receives its arguments as JSON, so anything JSON cannot carry is already
// gone (undefined → null in lists, NaN → null) before binding.
function viaJson<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}

// Numbers go in as 64-bit floats (better-sqlite3 binds every JS number with
// sqlite3_bind_double), so INTEGER columns keep whole numbers as integers.
function bindValue(value: unknown): Bound {
  if (value === null || value === undefined) return null;
  if (typeof value === 'string' || typeof value === 'number') return value;
  return JSON.stringify(value);
}

function decodeValue(value: unknown): unknown {
  if (value === null || typeof value === 'string') return value;
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'bigint') return Number(value);
  if (Buffer.isBuffer(value)) return Array.from(value);
  return null;
}

/**
 * The file part of "sqlite:<file>", relative to the configuration folder. Like the host it
 * refuses any file that would lie outside that folder: absolute paths and ".." components.
 */
export function databaseFileOf(connection: string): string {
  const refuse = (reason?: string): never => {
    throw `invalid connection url: ${connection}${reason ? ` (${reason})` : ''}`;
  };
  const colon = connection.indexOf(':');
  if (colon < 0 || connection.slice(0, colon) !== 'sqlite') refuse();
  const file = connection.slice(colon + 1);
  if (file === '') refuse('the database file name is empty');
  if (file.includes('\0')) refuse('the file name holds a NUL byte');
  if (file.startsWith('/') || file.startsWith('\\') || file.split(/[/\\]/).includes('..')) {
    refuse('the database file must be a relative path inside the configuration directory');
  }
  return file;
}

/** The command router's checks of an argument the host needs as a text. */
function textArg(args: Record<string, unknown>, name: string): string {
  const value = args[name];
  if (typeof value !== 'string') throw `missing text argument: ${name}`;
  return value;
}

function listArg(args: Record<string, unknown>, name: string): unknown[] {
  const value = args[name];
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value)) throw `argument ${name} must be a list`;
  return value;
}

function messageOf(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

/** How many values the statement takes; better-sqlite3 says only "too few" or "too many". */
function parameterCount(db: Database.Database, query: string): number {
  for (let count = 0; ; count++) {
    try {
      db.prepare(query).bind(...new Array<null>(count).fill(null));
      return count;
    } catch (err) {
      if (!/parameter values/.test(messageOf(err))) throw err;
    }
  }
}

/** Runs one statement as the host does; `null` when the query holds none. */
function runStatement<T>(
  db: Database.Database,
  query: string,
  values: unknown[],
  work: (stmt: Database.Statement, bound: Bound[]) => T,
  inBatch = false,
): T | null {
  let stmt: Database.Statement;
  try {
    stmt = db.prepare(query);
  } catch (err) {
    const message = messageOf(err);
    if (/contains no statements/.test(message)) return null;
    if (/more than one statement/.test(message)) throw 'only one SQL statement may be sent per call';
    throw databaseErrorPrefix + message;
  }
  const bound = values.map(bindValue);
  try {
    const result = work(stmt, bound);
    if (db.inTransaction && !inBatch) {
      db.exec('ROLLBACK');
      throw 'a transaction cannot stay open across calls; it was rolled back';
    }
    return result;
  } catch (err) {
    if (typeof err === 'string') throw err;
    if (/parameter values/.test(messageOf(err))) {
      throw `the statement takes ${parameterCount(db, query)} values, but ${bound.length} were given`;
    }
    throw databaseErrorPrefix + messageOf(err);
  }
}

export function createSqliteInvoke(dir: string = mkdtempSync(join(tmpdir(), 'tenvra-sql-'))): SqliteInvoke {
  const open = new Map<string, Database.Database>();
  const calls: SqliteInvoke['calls'] = [];

  function database(db: string): Database.Database {
    const found = open.get(db);
    if (!found) throw `database ${db} not loaded`;
    return found;
  }

  function load(db: string): string {
    const path = join(dir, databaseFileOf(db));
    mkdirSync(dirname(path), { recursive: true });
    let next: Database.Database;
    try {
      next = new Database(path);
      next.pragma('journal_mode = WAL');
    } catch (err) {
      throw databaseErrorPrefix + messageOf(err);
    }
    open.get(db)?.close();
    open.set(db, next);
    return db;
  }

  function execute(args: Record<string, unknown>): [number, number] {
    const db = database(textArg(args, 'db'));
    const result = runStatement(db, textArg(args, 'query'), listArg(args, 'values'), (stmt, bound) => {
      const info = stmt.run(...bound);
      return [info.changes, Number(info.lastInsertRowid)] as [number, number];
    });
    return result ?? [0, 0];
  }

  /** Several statements in one transaction, all or nothing, the failing one named as the host names it. */
  function batch(args: Record<string, unknown>): [number, number][] {
    const db = database(textArg(args, 'db'));
    const statements = args.statements;
    if (!Array.isArray(statements)) throw 'statements must be a list';
    const results: [number, number][] = [];
    db.exec('BEGIN IMMEDIATE');
    try {
      statements.forEach((statement: unknown, i) => {
        const where = `statement ${i + 1}`;
        const fields = (typeof statement === 'object' && statement !== null ? statement : {}) as Record<
          string,
          unknown
        >;
        const query = fields.query;
        if (typeof query !== 'string') throw `${where} has no query text`;
        if (/^[\s;]*(BEGIN|COMMIT|END|ROLLBACK|SAVEPOINT|RELEASE)\b/i.test(query)) {
          throw `${where}: a batch runs in its own transaction`;
        }
        try {
          const info = runStatement(db, query, listArg(fields, 'values'), (stmt, bound) => stmt.run(...bound), true);
          results.push(info ? [info.changes, Number(info.lastInsertRowid)] : [0, 0]);
        } catch (err) {
          throw `${where}: ${typeof err === 'string' ? err : messageOf(err)}`;
        }
      });
      db.exec('COMMIT');
      return results;
    } catch (err) {
      if (db.inTransaction) db.exec('ROLLBACK');
      throw err;
    }
  }

  function selectColumns(args: Record<string, unknown>): { columns: string[]; rows: unknown[][] } {
    const db = database(textArg(args, 'db'));
    let columns: string[] = [];
    const rows = runStatement(db, textArg(args, 'query'), listArg(args, 'values'), (stmt, bound) => {
      if (!stmt.reader) {
        stmt.run(...bound);
        return [];
      }
      columns = stmt.columns().map((c) => c.name);
      return stmt
        .raw()
        .all(...bound)
        .map((cells) => (cells as unknown[]).map(decodeValue));
    });
    return { columns, rows: rows ?? [] };
  }

  function select(args: Record<string, unknown>): Record<string, unknown>[] {
    const db = database(textArg(args, 'db'));
    const rows = runStatement(db, textArg(args, 'query'), listArg(args, 'values'), (stmt, bound) => {
      if (!stmt.reader) {
        stmt.run(...bound);
        return [];
      }
      const names = stmt.columns().map((c) => c.name);
      return (
        stmt
          .raw()
          .all(...bound)
          // A repeated column name keeps its first place and takes the later value.
          .map((cells) => Object.fromEntries((cells as unknown[]).map((cell, i) => [names[i], decodeValue(cell)])))
      );
    });
    return rows ?? [];
  }

  function handle(cmd: string, args: Record<string, unknown>): unknown {
    switch (cmd) {
      case 'plugin:sql|load':
        return load(textArg(args, 'db'));
      case 'plugin:sql|execute':
        return execute(args);
      case 'plugin:sql|batch':
        return batch(args);
      case 'plugin:sql|select':
        return select(args);
      case 'plugin:sql|select_columns':
        return selectColumns(args);
      case 'plugin:sql|locate':
        return join(dir, databaseFileOf(textArg(args, 'db')));
      case 'plugin:sql|close': {
        const db = textArg(args, 'db');
        const found = open.get(db);
        found?.close();
        open.delete(db);
        return found !== undefined;
      }
      default:
        throw `command ${cmd} not allowed`;
    }
  }

  const invoke: InvokeFn = async (cmd, args) => {
    const sent = viaJson(args);
    calls.push({ cmd, args: sent });
    return JSON.stringify(handle(cmd, sent));
  };

  return {
    invoke,
    dir,
    calls,
    raw: database,
    dispose() {
      for (const db of open.values()) db.close();
      open.clear();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
