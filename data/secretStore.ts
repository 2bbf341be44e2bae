// Remembered secrets (the encryption passphrase) in the host's protected credential store.
// Nothing is ever written elsewhere: without a credential store the secret is simply not kept.
import { hostInvoke, type InvokeFn } from './hostMarker';

export interface SecretStore {
  get(key: string): Promise<string | null>;
  set(key: string, value: string): Promise<void>;
  remove(key: string): Promise<void>;
}

export function createSecretStore(invoke: InvokeFn | undefined = hostInvoke()): SecretStore {
  const call = async (cmd: string, args: Record<string, unknown>): Promise<unknown> => {
    if (!invoke) throw new Error('no credential store outside the host');
    const reply = await invoke(cmd, args);
    return typeof reply === 'string' ? JSON.parse(reply) : reply;
  };
  return {
    async get(key) {
      try {
        const value = await call('plugin:credentials|get', { key });
        return typeof value === 'string' ? value : null;
      } catch (error) {
        console.warn('[e2ee] 无法读取钥匙串:', error);
        return null;
      }
    },
    async set(key, value) {
      await call('plugin:credentials|set', { key, value }).catch((error: unknown) =>
        console.warn('[e2ee] 无法写入钥匙串:', error),
      );
    },
    async remove(key) {
      await call('plugin:credentials|delete', { key }).catch((error: unknown) =>
        console.warn('[e2ee] 无法删除钥匙串条目:', error),
      );
    },
  };
}
