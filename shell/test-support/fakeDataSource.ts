// An in-memory data source for the shell's tests: records every call, answers
// `load` from its own lists and refuses any operation on demand.
import { vi } from 'vitest';
import type { DataSource, LoadResult, ReminderMap } from '../../data/records';

export interface FakeSource extends DataSource {
  data: LoadResult;
  calls: { op: string; args: unknown[] }[];
  /** Operations that reject with `Error(message)` until cleared. */
  failing: Map<string, string>;
  /** Calls every subscriber as a change from elsewhere would. */
  notify(): void;
  unsubscribed: number;
  callsOf(op: string): unknown[][];
}

export function fakeSource(initial: Partial<LoadResult> = {}, extra: Partial<DataSource> = {}): FakeSource {
  const subscribers = new Set<() => void>();
  const source: FakeSource = {
    data: {
      contacts: initial.contacts ?? [],
      categories: initial.categories ?? [],
      reminders: initial.reminders ?? ({} as ReminderMap),
    },
    calls: [],
    failing: new Map(),
    unsubscribed: 0,
    notify: () => subscribers.forEach((cb) => cb()),
    callsOf: (op) => source.calls.filter((c) => c.op === op).map((c) => c.args),
    load: async () => ({
      ...source.data,
      contacts: [...source.data.contacts],
      categories: [...source.data.categories],
    }),
    createContact: async () => {},
    updateContact: async () => {},
    bulkAssignCategory: async () => {},
    createCategory: async () => {},
    updateCategory: async () => {},
    deleteCategory: async () => {},
    setReminder: async () => {},
    subscribe: (_owner, cb) => {
      subscribers.add(cb);
      return () => {
        subscribers.delete(cb);
        source.unsubscribed += 1;
      };
    },
    ...extra,
  };
  // Wrap every operation so that calls are recorded and refusals can be switched on.
  for (const key of Object.keys(source) as (keyof FakeSource)[]) {
    const original = source[key];
    if (typeof original !== 'function' || ['notify', 'callsOf'].includes(key)) continue;
    const fn = original as (...args: unknown[]) => unknown;
    (source as unknown as Record<string, unknown>)[key] = vi.fn((...args: unknown[]) => {
      source.calls.push({ op: key, args });
      const message = source.failing.get(key);
      if (message !== undefined) return Promise.reject(new Error(message));
      return fn(...args);
    });
  }
  return source;
}
