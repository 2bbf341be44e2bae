// A private session bus with a stand-in for the desktop's notification service: the app's notices
// land here, and a click on one can be played back, without touching the user's desktop.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';

export const standInBinary = resolve(__dirname, '../build/tenvra-notification-standin');

export interface ShownNotice {
  id: number;
  app: string;
  icon: string;
  title: string;
  body: string;
  actions: string[];
}

export interface NotificationService {
  /** What the app needs in its environment to reach this bus. */
  env: Record<string, string>;
  notices: ShownNotice[];
  /** Plays back a click on a shown notice, as a desktop reports it. */
  click(id: number): void;
  stop(): void;
}

function firstLine(child: ChildProcess): Promise<string> {
  return new Promise((done, fail) => {
    child.stdout!.once('data', (chunk: Buffer) => done(chunk.toString().trim()));
    child.once('error', fail);
    child.once('exit', (code) => fail(new Error(`${String(child.spawnfile)} exited with ${code}`)));
  });
}

/** Starts the stand-in on a bus of its own, or on `busAddress` (a keyring's private bus). */
export async function startNotificationService(busAddress?: string): Promise<NotificationService> {
  const home = mkdtempSync(join(tmpdir(), 'tenvra-notify-'));
  const daemon = busAddress
    ? null
    : spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
        env: { ...process.env, HOME: home, XDG_RUNTIME_DIR: home },
        stdio: ['ignore', 'pipe', 'inherit'],
      });
  const address = busAddress ?? (await firstLine(daemon!));
  const standIn = spawn(standInBinary, [], {
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const notices: ShownNotice[] = [];
  const ready = new Promise<void>((done, fail) => {
    standIn.once('error', fail);
    standIn.once('exit', (code) => fail(new Error(`notification stand-in exited with ${code}`)));
    createInterface({ input: standIn.stdout! }).on('line', (line) => {
      if (line === 'ready') done();
      else notices.push(JSON.parse(line) as ShownNotice);
    });
  });
  await ready;
  return {
    env: { DBUS_SESSION_BUS_ADDRESS: address },
    notices,
    click: (id) => standIn.stdin!.write(`click ${id}\n`),
    stop() {
      standIn.kill();
      daemon?.kill();
      rmSync(home, { recursive: true, force: true });
    },
  };
}
