// Client of the host's SQL bridge. The host answers every command with JSON text,
// which we parse here so that row objects keep the column order of the result.

import { errorText } from './errorText';
import { hostInvoke, type InvokeFn } from './hostMarker';

export type { InvokeFn };

/** Values the bridge can bind; anything else travels as its JSON text. */
export type BindValue = string | number | boolean | null | readonly unknown[] | Record<string, unknown>;

export interface ExecuteResult {
  rowsAffected: number;
  lastInsertId: number;
}

/** One statement of a batch. */
export interface BatchStatement {
  query: string;
  values?: readonly BindValue[];
}

/**
 * The layout of a select's rows when some fields are known before the query (say the owner of a
 * `WHERE user_id = ?`): the query leaves those columns out, so they do not cross the bridge once
 * per row, and every row gets them here. `keys` is the row's key order; `fixed` holds JSON values.
 */
export interface RowShape {
  keys: readonly string[];
  fixed: Readonly<Record<string, unknown>>;
}

export interface BridgeHandle {
  /** The connection string as the host returned it; sent as `db` with every statement. */
  readonly path: string;
  execute(query: string, values?: readonly BindValue[]): Promise<ExecuteResult>;
  select<T = Record<string, unknown>>(query: string, values?: readonly BindValue[], shape?: RowShape): Promise<T[]>;
  /** Runs the statements in one transaction: all of them land or none does. */
  batch(statements: readonly BatchStatement[]): Promise<ExecuteResult[]>;
}

export interface SqlBridge {
  load(connection: string): Promise<BridgeHandle>;
  /** A handle for a connection that is already loaded; does not call the host. */
  get(connection: string): BridgeHandle;
  close(connection: string): Promise<void>;
  /** The full path of the file behind a connection string; creates nothing. */
  locate(connection: string): Promise<string>;
}

// Looked up at call time so the page never caches a missing marker.
const defaultInvoke: InvokeFn = (cmd, args) => {
  const invoke = hostInvoke();
  if (!invoke) return Promise.reject(new Error('desktop host bridge is not available'));
  return invoke(cmd, args);
};

/** Turns whatever the host rejected with into an Error whose message is its one text. */
function toBridgeError(reason: unknown): Error {
  return reason instanceof Error ? reason : new Error(errorText(reason));
}

function parseReply(cmd: string, reply: unknown): unknown {
  if (typeof reply !== 'string') return reply;
  try {
    return JSON.parse(reply);
  } catch {
    throw new Error(`${cmd}: the host sent a reply that is not JSON`);
  }
}

function toExecuteResult(reply: unknown): ExecuteResult {
  if (Array.isArray(reply)) {
    return { rowsAffected: Number(reply[0] ?? 0), lastInsertId: Number(reply[1] ?? 0) };
  }
  return { rowsAffected: 0, lastInsertId: 0 };
}

/**
 * Row objects from the host's `{columns, rows}` reply, each name written once for the whole
 * result (a 50 000-row read is half the text). A repeated name keeps its first place and takes
 * the later value, as in the host's object rows. With a `shape`, rows take its key order and its
 * fixed fields; a column of the reply still wins over a fixed field of the same name.
 */
export function rowsOfColumns(reply: unknown, shape?: RowShape): Record<string, unknown>[] {
  if (typeof reply !== 'object' || reply === null) return [];
  const { columns, rows } = reply as { columns?: unknown; rows?: unknown };
  if (!Array.isArray(columns) || !Array.isArray(rows)) return [];
  const names = columns.map(String);
  const fixed = shape?.fixed ?? {};
  const start = (shape?.keys ?? []).map((key): [string, unknown] => [
    key,
    Object.hasOwn(fixed, key) ? fixed[key] : null,
  ]);
  // Each row starts as a copy of one parsed row of nulls: every row then has the layout
  // JSON.parse gives, and a "__proto__" column stays an own key instead of a new prototype.
  const template = JSON.parse(
    JSON.stringify(Object.fromEntries([...start, ...names.map((name): [string, unknown] => [name, null])])),
  ) as Record<string, unknown>;
  return rows.map((cells: unknown[]) => {
    const row = { ...template };
    for (let i = 0; i < names.length; i++) row[names[i]!] = cells[i];
    return row;
  });
}

export function createBridge(invoke: InvokeFn = defaultInvoke): SqlBridge {
  async function call(cmd: string, args: Record<string, unknown>): Promise<unknown> {
    let reply: unknown;
    try {
      reply = await invoke(cmd, args);
    } catch (reason) {
      throw toBridgeError(reason);
    }
    return parseReply(cmd, reply);
  }

  function handle(path: string): BridgeHandle {
    return {
      path,
      async execute(query, values = []) {
        return toExecuteResult(await call('plugin:sql|execute', { db: path, query, values }));
      },
      async select<T>(query: string, values: readonly BindValue[] = [], shape?: RowShape) {
        return rowsOfColumns(await call('plugin:sql|select_columns', { db: path, query, values }), shape) as T[];
      },
      async batch(statements) {
        const list = statements.map((s) => ({ query: s.query, values: s.values ?? [] }));
        const replies = await call('plugin:sql|batch', { db: path, statements: list });
        return (Array.isArray(replies) ? replies : []).map(toExecuteResult);
      },
    };
  }

  return {
    async load(connection) {
      const path = await call('plugin:sql|load', { db: connection });
      return handle(typeof path === 'string' ? path : connection);
    },
    get: handle,
    async close(connection) {
      await call('plugin:sql|close', { db: connection });
    },
    async locate(connection) {
      const path = await call('plugin:sql|locate', { db: connection });
      return typeof path === 'string' ? path : '';
    },
  };
}

const defaultBridge = createBridge();

export const load = defaultBridge.load;
export const get = defaultBridge.get;
export const close = defaultBridge.close;
