// Starts the real Tenvra executable under WebKitWebDriver and hands tests a WebDriver session.
import type { ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openAppSession, startWebDriver } from '../test/kit/appDriver.mjs';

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
    ({ port: this.port, driver: this.driver } = await startWebDriver(this.configDir, env, { stderr: 'inherit' }));
  }

  /** Starts the app and waits until its page has loaded. */
  async open(): Promise<AppSession> {
    const browser = await openAppSession(this.port, { connectionRetryCount: 0 });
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
