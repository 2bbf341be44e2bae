// The seeded start both real-app network benchmarks begin with: a first start makes the
// database and the device id, then the rows are seeded while the app is closed.
import { join } from 'node:path';
import { openAppSession } from '../../test/kit/appDriver.mjs';
import { seedNetwork } from './seedNetwork.mjs';
import * as page from './networkPage.mjs';

/**
 * Seeds `count` contacts for the app's own owner; returns the database file and that owner, and
 * what `whileEmpty` (if given) returned while the first start showed the empty app.
 */
export async function seedAfterFirstStart(port, configDir, count, whileEmpty = null) {
  const app = await openAppSession(port);
  await app.setTimeout({ script: 60_000 });
  await app.executeAsync(page.waitForShell);
  const empty = whileEmpty ? await whileEmpty(app) : undefined;
  const owner = await app.execute(() => {
    // The interface in Chinese, as its users see it (and as the benchmarks' clicks find it).
    localStorage.setItem('tenvra_lang', 'zh');
    return localStorage.getItem('tenvra_device_id');
  });
  await app.deleteSession();
  await new Promise((r) => setTimeout(r, 500));
  const file = join(configDir, 'tenvra.db');
  seedNetwork(file, owner, count);
  return { file, owner, empty };
}
