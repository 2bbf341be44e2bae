import type { Browser, LaunchOptions } from 'playwright-core';

export const chromiumPath: string;
export const chromiumArgs: readonly string[];
export function launchChromium(options?: LaunchOptions): Promise<Browser>;
