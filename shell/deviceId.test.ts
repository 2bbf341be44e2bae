import { expect, it } from 'vitest';
import { deviceIdKey, readDeviceId } from './deviceId';

function memoryStorage(initial: Record<string, string> = {}): Storage {
  const map = new Map(Object.entries(initial));
  return {
    get length() {
      return map.size;
    },
    clear: () => map.clear(),
    getItem: (k) => map.get(k) ?? null,
    key: (i) => [...map.keys()][i] ?? null,
    removeItem: (k) => {
      map.delete(k);
    },
    setItem: (k, v) => {
      map.set(k, v);
    },
  };
}

it('creates a "dev-" id once and reuses it on later starts', () => {
  const storage = memoryStorage();
  const first = readDeviceId(() => storage);
  expect(first).toMatch(/^dev-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  expect(storage.getItem(deviceIdKey)).toBe(first);
  expect(readDeviceId(() => storage)).toBe(first);
  expect(readDeviceId(() => memoryStorage({ [deviceIdKey]: 'dev-kept' }))).toBe('dev-kept');
});

it.each([
  ['is missing', () => undefined],
  [
    'cannot be reached',
    () => {
      throw new Error('SecurityError');
    },
  ],
  [
    'refuses writes',
    () =>
      ({
        ...memoryStorage(),
        getItem: () => null,
        setItem: () => {
          throw new Error('quota');
        },
      }) as Storage,
  ],
])('falls back to "local-device" when local storage %s', (_case, storage) => {
  expect(readDeviceId(storage)).toBe('local-device');
});
