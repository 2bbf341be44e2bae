// The real Tenvra executable under WebKitWebDriver: a driver bound to one configuration directory,
// and WebDriver sessions in which the driver starts the app in automation mode.
import { spawn } from 'node:child_process';
import { remote } from 'webdriverio';
import { appBinary } from './paths.mjs';
import { freePort } from './ports.mjs';

async function waitForDriver(port, driver) {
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

/**
 * Starts WebKitWebDriver on a free port; the app it launches keeps its configuration in `configDir`
 * and inherits `env` on top of this process's environment.
 */
export async function startWebDriver(configDir, env = {}, { stderr = 'ignore' } = {}) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: { ...process.env, TENVRA_CONFIG_DIR: configDir, ...env },
    stdio: ['ignore', 'ignore', stderr],
  });
  try {
    await waitForDriver(port, driver);
  } catch (err) {
    driver.kill();
    throw err;
  }
  return { port, driver };
}

/** A new WebDriver session on the driver at `port`, which starts the app; `options` go to webdriverio. */
export function openAppSession(port, options = {}) {
  return remote({
    hostname: '127.0.0.1',
    port,
    logLevel: 'error',
    ...options,
    capabilities: {
      'wdio:enforceWebDriverClassic': true,
      'webkitgtk:browserOptions': { binary: appBinary, args: ['--automation'] },
    },
  });
}
