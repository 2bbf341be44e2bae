// The credential commands against a real Secret Service (gnome-keyring on a private D-Bus),
// and their failure when no service is reachable.
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { AppDriver, invoke } from './harness';
import { startKeyring, type PrivateBus } from './keyring';

describe('with a secret service', () => {
  let bus: PrivateBus;
  const driver = new AppDriver();

  beforeAll(async () => {
    bus = await startKeyring();
    await driver.start({
      DBUS_SESSION_BUS_ADDRESS: bus.address,
      HOME: bus.home,
      XDG_DATA_HOME: join(bus.home, 'data'),
    });
  });

  afterAll(async () => {
    await driver.stop();
    bus?.stop();
  });

  test('stores, reads, replaces and deletes a secret', async () => {
    const app = await driver.open();
    try {
      expect(await invoke(app, 'plugin:credentials|get', { key: 'session' })).toBeNull();
      expect(await invoke(app, 'plugin:credentials|set', { key: 'session', value: '{"token":"a b ✓"}' })).toBeNull();
      expect(await invoke(app, 'plugin:credentials|get', { key: 'session' })).toBe('{"token":"a b ✓"}');
      await invoke(app, 'plugin:credentials|set', { key: 'session', value: 'second' });
      expect(await invoke(app, 'plugin:credentials|get', { key: 'session' })).toBe('second');
      expect(await invoke(app, 'plugin:credentials|get', { key: 'other' })).toBeNull();
      await invoke(app, 'plugin:credentials|delete', { key: 'session' });
      expect(await invoke(app, 'plugin:credentials|get', { key: 'session' })).toBeNull();
      expect(await invoke(app, 'plugin:credentials|get', {})).toEqual({ failure: 'missing text argument: key' });
    } finally {
      await driver.close(app);
    }
  });
});

describe('without a secret service', () => {
  const driver = new AppDriver();

  beforeAll(() => driver.start({ DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/tenvra-bus' }));
  afterAll(() => driver.stop());

  test('fails with a clear text and writes nothing to disk', async () => {
    const app = await driver.open();
    try {
      const result = (await invoke(app, 'plugin:credentials|set', { key: 'session', value: 'secret-token' })) as {
        failure?: string;
      };
      expect(result.failure).toMatch(/^credential store unavailable: /);
      const leaked = spawnSync('grep', ['-rl', 'secret-token', driver.configDir]);
      expect(leaked.stdout.toString()).toBe('');
    } finally {
      await driver.close(app);
    }
  });
});
