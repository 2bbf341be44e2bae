// A stand-in for the host's SQL bridge, backed by better-sqlite3, for tests that
// need a real database. It binds, decodes, fails and replies as the host does.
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

function connectionPath(dir: string, db: unknown): string {
  const text = String(db);
  const colon = text.indexOf(':');
  if (colon < 0 || text.slice(0, colon) !== 'sqlite') throw `invalid connection url: ${text}`;
  return join(dir, text.slice(colon + 1));
}

export function createSqliteInvoke(dir: string = mkdtempSync(join(tmpdir(), 'tenvra-sql-'))): SqliteInvoke {
  const open = new Map<string, Database.Database>();
  const calls: SqliteInvoke['calls'] = [];

  function database(db: unknown): Database.Database {
    const found = open.get(String(db));
    if (!found) throw `database ${String(db)} not loaded`;
    return found;
  }

  function run<T>(work: () => T): T {
    try {
      return work();
    } catch (err) {
      if (typeof err === 'string') throw err;
      throw `error returned from database: ${(err as Error).message}`;
    }
  }

  function handle(cmd: string, args: Record<string, unknown>): unknown {
    switch (cmd) {
      case 'plugin:sql|load': {
        const path = connectionPath(dir, args.db);
        mkdirSync(dirname(path), { recursive: true });
        const previous = open.get(String(args.db));
        const next = new Database(path);
        next.pragma('journal_mode = WAL');
        open.set(String(args.db), next);
        previous?.close();
        return args.db;
      }
      case 'plugin:sql|execute': {
        const db = database(args.db);
        const values = ((args.values as unknown[]) ?? []).map(bindValue);
        return run(() => {
          const info = db.prepare(String(args.query)).run(...values);
          return [info.changes, Number(info.lastInsertRowid)];
        });
      }
      case 'plugin:sql|batch': {
        const db = database(args.db);
        const list = (args.statements as { query: string; values?: unknown[] }[]) ?? [];
        let index = 0;
        const runAll = db.transaction(() =>
          list.map((s) => {
            index += 1;
            const info = db.prepare(String(s.query)).run(...(s.values ?? []).map(bindValue));
            return [info.changes, Number(info.lastInsertRowid)];
          }),
        );
        try {
          return runAll();
        } catch (err) {
          const text = typeof err === 'string' ? err : `error returned from database: ${(err as Error).message}`;
          throw `statement ${index}: ${text}`;
        }
      }
      case 'plugin:sql|select': {
        const db = database(args.db);
        const values = ((args.values as unknown[]) ?? []).map(bindValue);
        return run(() => {
          const stmt = db.prepare(String(args.query));
          if (!stmt.reader) {
            stmt.run(...values);
            return [];
          }
          const names = stmt.columns().map((c) => c.name);
          return stmt
            .raw()
            .all(...values)
            // A repeated column name keeps its first place and takes the later value.
            .map((cells) => Object.fromEntries((cells as unknown[]).map((cell, i) => [names[i], decodeValue(cell)])));
        });
      }
      case 'plugin:sql|locate':
        return connectionPath(dir, args.db);
      case 'plugin:sql|close': {
        database(args.db).close();
        open.delete(String(args.db));
        return true;
      }
      default:
        throw `unknown command: ${cmd}`;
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
