// Where the backend client keeps its session: an in-memory map for the run, and the host's
// protected credential store so the session survives a restart. Never local storage or a file.
// A failing credential store is not reported: the client then works from memory for this run.
import { hostInvoke, type InvokeFn } from './hostMarker';

export interface SessionStorage {
  getItem(key: string): Promise<string | null>;
  setItem(key: string, value: string): Promise<void>;
  removeItem(key: string): Promise<void>;
}

export function createSessionStorage(invoke: InvokeFn | undefined = hostInvoke()): SessionStorage {
  const memory = new Map<string, string>();
  const store = async (cmd: string, args: Record<string, unknown>): Promise<unknown> => {
    if (!invoke) throw new Error('no credential store outside the host');
    const reply = await invoke(cmd, args);
    return typeof reply === 'string' ? JSON.parse(reply) : reply;
  };
  return {
    async getItem(key) {
      try {
        const value = await store('plugin:credentials|get', { key });
        if (typeof value === 'string') return value;
      } catch {
        // fall through to memory
      }
      return memory.get(key) ?? null;
    },
    async setItem(key, value) {
      memory.set(key, value);
      await store('plugin:credentials|set', { key, value }).catch(() => undefined);
    },
    async removeItem(key) {
      memory.delete(key);
      await store('plugin:credentials|delete', { key }).catch(() => undefined);
    },
  };
}
