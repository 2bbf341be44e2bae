// Chooses the one data source of this run: the local store inside the desktop host,
// otherwise (or when the local store cannot start) the cloud data source.
import { getBackend } from './backend';
import { CloudDataSource } from './cloudSource';
import { errorText } from './errorText';
import { hostInvoke } from './hostMarker';
import type { DataSource } from './records';
import { createUnavailableSource } from './unavailableSource';

/** Why the local database could not be opened, and where its file is (empty when unknown). */
export interface LocalOpenFailure {
  reason: string;
  file: string;
}

let failure: LocalOpenFailure | null = null;

/** Why the local store could not start in this run, or null. */
export function localInitError(): string | null {
  return failure?.reason ?? null;
}

/** The failure of the last attempt to open the local database, or null when it opened. */
export function localOpenFailure(): LocalOpenFailure | null {
  return failure;
}

/** True inside the desktop host, whose invoke bridge marks the page. */
export function isDesktopHost(): boolean {
  return hostInvoke() !== undefined;
}

export async function chooseDataSource(): Promise<DataSource> {
  failure = null;
  if (isDesktopHost()) {
    // Loaded on demand: outside the host neither the store nor its bridge client is needed.
    const [{ LocalDataSource, localConnection }, { createBridge }] = await Promise.all([
      import('./localStore'),
      import('./bridge'),
    ]);
    const bridge = createBridge();
    try {
      const store = new LocalDataSource(bridge);
      await store.init();
      return store;
    } catch (err) {
      const file = await bridge.locate(localConnection).catch(() => '');
      failure = { reason: errorText(err), file };
      console.error('[dataSource] 本地模式初始化失败，回退到云端：', err);
    }
  }
  // Without a configured backend there is no cloud to fall back to: an empty, read-only source.
  const supabase = getBackend().supabase;
  return supabase ? new CloudDataSource(supabase) : createUnavailableSource();
}
