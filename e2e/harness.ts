// Starts the real Tenvra executable under WebKitWebDriver and hands tests a WebDriver session.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { remote } from 'webdriverio';

export const appBinary = process.env.TENVRA_BINARY ?? resolve(__dirname, '../build/tenvra');

async function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => done(port));
    });
  });
}

async function waitForDriver(port: number, driver: ChildProcess): Promise<void> {
  const deadline = Date.now() + 20_000;
  while (Date.now() < deadline) {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${driver.exitCode}`);
    try {
      const res = await fetch(`http://127.0.0.1:${port}/status`);
      if (res.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('WebKitWebDriver did not start');
}

export type AppSession = WebdriverIO.Browser;

/** A driver bound to one configuration directory; each `open` starts the app afresh. */
export class AppDriver {
  readonly configDir: string;
  private driver?: ChildProcess;
  private port = 0;

  constructor(configDir?: string) {
    this.configDir = configDir ?? mkdtempSync(join(tmpdir(), 'tenvra-e2e-'));
  }

  /** Starts WebKitWebDriver; the app it launches inherits `env` on top of this process's. */
  async start(env: Record<string, string> = {}): Promise<void> {
    this.port = await freePort();
    this.driver = spawn('WebKitWebDriver', [`--port=${this.port}`], {
      env: { ...process.env, TENVRA_CONFIG_DIR: this.configDir, ...env },
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    await waitForDriver(this.port, this.driver);
  }

  /** Starts the app and waits until its page has loaded. */
  async open(): Promise<AppSession> {
    const browser = await remote({
      hostname: '127.0.0.1',
      port: this.port,
      logLevel: 'error',
      connectionRetryCount: 0,
      capabilities: {
        'wdio:enforceWebDriverClassic': true,
        'webkitgtk:browserOptions': { binary: appBinary, args: ['--automation'] },
      } as WebdriverIO.Capabilities,
    });
    await browser.waitUntil(async () => (await browser.execute(() => document.readyState)) === 'complete', {
      timeout: 20_000,
    });
    return browser;
  }

  /** Ends the session, which closes the window and quits the app. */
  async close(browser: AppSession): Promise<void> {
    await browser.deleteSession();
    // The app writes its window state while quitting; give it a moment.
    await new Promise((r) => setTimeout(r, 500));
  }

  async stop(removeConfig = true): Promise<void> {
    this.driver?.kill();
    this.driver = undefined;
    if (removeConfig) rmSync(this.configDir, { recursive: true, force: true });
  }
}

/** Calls the host bridge from the page; resolves with the parsed reply or {failure: text}. */
export async function invoke<T = unknown>(
  browser: AppSession,
  cmd: string,
  args: object = {},
): Promise<T | { failure: string }> {
  return browser.executeAsync(
    (c: string, a: object, done: (v: unknown) => void) => {
      (window as unknown as { __TENVRA__: { invoke(c: string, a: object): Promise<string> } }).__TENVRA__
        .invoke(c, a)
        .then(
          (text) => done(JSON.parse(text)),
          (e: Error) => done({ failure: e.message }),
        );
    },
    cmd,
    args,
  ) as Promise<T | { failure: string }>;
}
