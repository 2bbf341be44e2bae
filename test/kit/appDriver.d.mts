import type { ChildProcess } from 'node:child_process';
import type { remote } from 'webdriverio';

export function startWebDriver(
  configDir: string,
  env?: Record<string, string>,
  options?: { stderr?: 'ignore' | 'inherit' },
): Promise<{ port: number; driver: ChildProcess }>;

export function openAppSession(
  port: number,
  options?: Omit<Parameters<typeof remote>[0], 'hostname' | 'port' | 'capabilities'>,
): Promise<WebdriverIO.Browser>;
