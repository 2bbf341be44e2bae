// A session bus of our own with an unlocked keyring, so tests never touch the user's secrets.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export interface PrivateBus {
  address: string;
  daemon: ChildProcess;
  home: string;
  /** What the app needs in its environment to use this bus and keyring. */
  env: Record<string, string>;
  stop(): void;
}

export async function startKeyring(): Promise<PrivateBus> {
  const home = mkdtempSync(join(tmpdir(), 'tenvra-keyring-'));
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_RUNTIME_DIR: home };
  const daemon = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
    env,
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const address = await new Promise<string>((resolve, reject) => {
    daemon.stdout!.once('data', (chunk: Buffer) => resolve(chunk.toString().trim()));
    daemon.once('error', reject);
  });
  const unlock = spawnSync('gnome-keyring-daemon', ['--unlock', '--components=secrets'], {
    env: { ...env, DBUS_SESSION_BUS_ADDRESS: address },
    input: 'tenvra-e2e',
  });
  if (unlock.status !== 0) throw new Error('gnome-keyring-daemon failed: ' + unlock.stderr.toString());
  return {
    address,
    daemon,
    home,
    env: { DBUS_SESSION_BUS_ADDRESS: address, HOME: home, XDG_DATA_HOME: join(home, 'data') },
    stop() {
      // The keyring daemon leaves when its bus goes away.
      daemon.kill();
      rmSync(home, { recursive: true, force: true });
    },
  };
}
