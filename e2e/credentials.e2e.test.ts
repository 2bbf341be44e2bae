// The credential commands against a real Secret Service (gnome-keyring on a private D-Bus),
// and their failure when no service is reachable.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { AppDriver, invoke } from './harness';

interface PrivateBus {
  address: string;
  daemon: ChildProcess;
  home: string;
}

// A session bus of our own with an unlocked keyring, so the test never touches the user's secrets.
async function startKeyring(): Promise<PrivateBus> {
  const home = mkdtempSync(join(tmpdir(), 'tenvra-keyring-'));
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_RUNTIME_DIR: home };
  const daemon = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  const address = await new Promise<string>((resolve, reject) => {
    daemon.stdout!.once('data', (chunk: Buffer) => resolve(chunk.toString().trim()));
    daemon.once('error', reject);
  });
  const unlock = spawnSync('gnome-keyring-daemon', ['--unlock', '--components=secrets'], {
    env: { ...env, DBUS_SESSION_BUS_ADDRESS: address },
    input: 'tenvra-e2e',
  });
  if (unlock.status !== 0) throw new Error('gnome-keyring-daemon failed: ' + unlock.stderr.toString());
  return { address, daemon, home };
}

describe('with a secret service', () => {
  let bus: PrivateBus;
  const driver = new AppDriver();

  beforeAll(async () => {
    bus = await startKeyring();
    await driver.start({ DBUS_SESSION_BUS_ADDRESS: bus.address, HOME: bus.home, XDG_DATA_HOME: join(bus.home, 'data') });
  });

  afterAll(async () => {
    await driver.stop();
    // The keyring daemon leaves when its bus goes away.
    bus?.daemon.kill();
    if (bus) rmSync(bus.home, { recursive: true, force: true });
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
