// Chooses the one data source of this run: the local store inside the desktop host,
// otherwise (or when the local store cannot start) the cloud data source.
import { getBackend } from './backend';
import { CloudDataSource } from './cloudSource';
import { messageOf } from './errorText';
import { hostInvoke } from './hostMarker';
import type { DataSource } from './records';
import { createUnavailableSource } from './unavailableSource';

let initError: string | null = null;

/** Why the local store could not start in this run, or null. */
export function localInitError(): string | null {
  return initError;
}

/** True inside the desktop host, whose invoke bridge marks the page. */
export function isDesktopHost(): boolean {
  return hostInvoke() !== undefined;
}

export async function chooseDataSource(): Promise<DataSource> {
  if (isDesktopHost()) {
    try {
      // Loaded on demand: outside the host neither the store nor its bridge client is needed.
      const { LocalDataSource } = await import('./localStore');
      const store = new LocalDataSource();
      await store.init();
      return store;
    } catch (err) {
      initError = messageOf(err);
      console.error('[dataSource] 本地模式初始化失败，回退到云端：', err);
    }
  }
  // Without a configured backend there is no cloud to fall back to: an empty, read-only source.
  const supabase = getBackend().supabase;
  return supabase ? new CloudDataSource(supabase) : createUnavailableSource();
}
