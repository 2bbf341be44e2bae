// The shell's side of the data source: choosing it once, the first load per
// owner, refreshes (manual, debounced change notifications, window focus) and the
// mirrors of the store's sync mode, pending count and encryption state.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from 'react';
import type { DataSource, E2EEState, LoadResult, SyncMode, SyncStatus } from '../data/records';
import { errorText } from '../data/errorText';
import { isNetworkFailure } from '../data/networkError';
import { commonFacesWithin, hasHangul, koreanFacesWithin, loadKoreanFaces } from './i18n';
import type { ShellCells } from './useShellData';
import type { ShowToast } from './useToast';
import { chooseDataSource, isDesktopHost, localInitError, localOpenFailure, type LocalOpenFailure } from './services';

/** A sync that could not reach the server; the data stays on this machine. */
const unreachableText = '网络异常，无法连接服务器，数据已保存在本机';

export const changeDebounceMs = 800;
export const focusRefreshAfterMs = 15_000;
/** How long the first data waits for the faces' whole rules at most. */
const commonFacesWaitMs = 300;
/** When the Korean faces' rules load after the first data, when nothing shown needed them. */
const koreanFacesLaterMs = 2000;

function* shownNames(result: LoadResult): Iterable<string> {
  for (const contact of result.contacts) yield contact.name;
  for (const category of result.categories) yield category.name;
}

interface SourceOptions {
  hasSession: boolean;
  ownerId: string;
  deviceId: string;
  cells: ShellCells;
  showToast: ShowToast;
}

export interface ShellSource {
  source: DataSource | null;
  loading: boolean;
  syncing: boolean;
  syncMode: SyncMode;
  pending: number;
  e2ee: E2EEState;
  e2eeBusy: boolean;
  /** When the store's last synchronisation succeeded, or null. */
  lastSyncedAt: string | null;
  /** Why the local database could not be opened; shown where the network would be. */
  openFailure: LocalOpenFailure | null;
  /** The local database opened for reading only. */
  readOnly: boolean;
  /** Tries to open the local database again. */
  retryOpen(): void;
  refresh(silent: boolean): Promise<void>;
  refreshPending(): Promise<void>;
  setSyncing(on: boolean): void;
  setSyncMode(mode: SyncMode): void;
  setE2ee(state: E2EEState): void;
  setE2eeBusy(on: boolean): void;
  /** Latest values for callbacks that outlive a render. */
  current: { source: DataSource | null; ownerId: string; hasSession: boolean };
}

export function useShellSource({ hasSession, ownerId, deviceId, cells, showToast }: SourceOptions): ShellSource {
  const [source, setSource] = useState<DataSource | null>(null);
  const [loading, setLoading] = useState(true);
  const [syncing, setSyncing] = useState(false);
  const [syncMode, setSyncMode] = useState<SyncMode>('cloud');
  const [pending, setPending] = useState(0);
  const [e2ee, setE2ee] = useState<E2EEState>({ enabled: false, unlocked: false });
  const [e2eeBusy, setE2eeBusy] = useState(false);
  const [openFailure, setOpenFailure] = useState<LocalOpenFailure | null>(null);
  const [openAttempt, setOpenAttempt] = useState(0);
  const lastRefreshAt = useRef(Date.now());
  const current = useRef({ source, ownerId, hasSession }).current;
  current.source = source;
  current.ownerId = ownerId;
  current.hasSession = hasSession;

  const apply = useCallback(
    (result: LoadResult) => {
      cells.contacts.update(() => result.contacts);
      cells.categories.update(() => result.categories);
      cells.reminders.update(() => result.reminders);
    },
    [cells],
  );

  const refresh = useCallback(
    async (silent: boolean) => {
      const src = current.source;
      if (!src) return;
      const owner = current.ownerId;
      setSyncing(true);
      try {
        const result = await src.load(owner);
        // A load for an owner who has since signed in or out must not show their lists.
        if (current.ownerId === owner) apply(result);
        lastRefreshAt.current = Date.now();
        setSyncing(false);
        if (!silent) showToast('已刷新');
      } catch (error) {
        console.warn('[refresh]', error);
        setSyncing(false);
        showToast('刷新失败：' + errorText(error), 'err');
      }
    },
    [apply, current, showToast],
  );

  const refreshPending = useCallback(async () => {
    const src = current.source;
    if (!src?.pendingCount) return;
    try {
      setPending(await src.pendingCount(current.ownerId));
    } catch (error) {
      console.warn('[pendingCount]', error);
    }
  }, [current]);

  const retryOpen = useCallback(() => {
    setLoading(true);
    setOpenAttempt((n) => n + 1);
  }, []);

  // Choose the data source once per shell, and again on each retry after a failed open.
  useEffect(() => {
    let live = true;
    performance.mark('tenvra:shell');
    chooseDataSource().then(
      (src) => {
        performance.mark('tenvra:source');
        if (live) setSource(src);
      },
      (error: unknown) => {
        if (!live) return;
        console.error('[dataSource]', error);
        setLoading(false);
        showToast('加载失败：' + errorText(error), 'err');
      },
    );
    return () => {
      live = false;
    };
  }, [showToast, openAttempt]);

  useEffect(() => {
    if (!source) return;
    const fellBack = isDesktopHost() && !source.supportsLocalSync;
    // The failure stays on screen: an empty network would look like lost data.
    setOpenFailure(fellBack ? localOpenFailure() : null);
    if (fellBack) showToast('⚠️ 本地模式未启用，已回退云端。原因：' + (localInitError() || '未知'), 'err');
  }, [source, showToast]);

  // The first load, again for every new owner. Started as soon as the render that brings the
  // source commits: as a passive effect it waited for that frame's paint first.
  useLayoutEffect(() => {
    if (!source) return;
    const owner = ownerId;
    const signedIn = current.hasSession;
    void (async () => {
      setLoading(true);
      try {
        if (signedIn && isDesktopHost() && source.claimAccount) {
          await source.claimAccount(deviceId, owner).catch((e: unknown) => console.warn('[claimAccount]', e));
        }
        if (!signedIn && source.setSyncMode) {
          await source.setSyncMode(owner, 'local').catch((e: unknown) => console.warn('[setSyncMode]', e));
        }
        performance.mark('tenvra:reads');
        // The data's first view lays out names and categories in any character: the faces'
        // whole rules come in while the store reads.
        const faces = commonFacesWithin(commonFacesWaitMs);
        const result = await source.load(owner);
        performance.mark('tenvra:read');
        await faces;
        // Hangul among the names or categories shown first: the Korean faces' rules come in
        // before they are laid out. Elsewhere Hangul is rare; those rules follow a little later.
        if (hasHangul(shownNames(result))) await koreanFacesWithin(commonFacesWaitMs);
        else setTimeout(() => void loadKoreanFaces(), koreanFacesLaterMs);
        if (current.ownerId !== owner) return;
        apply(result);
        setLoading(false);
        const syncError = source.lastSyncError?.();
        // An unreachable server reads in the engine's own words, often in English: say it plainly.
        if (syncError) showToast('同步失败：' + (isNetworkFailure(syncError) ? unreachableText : syncError), 'err');
      } catch (error) {
        if (current.ownerId !== owner) return;
        console.warn('[loadAll]', error);
        setLoading(false);
        showToast('加载失败：' + errorText(error), 'err');
      }
    })();
  }, [source, ownerId, deviceId, apply, current, showToast]);

  useEffect(() => {
    if (!source) return;
    if (source.getSyncMode) setSyncMode(source.getSyncMode());
    void refreshPending();
    if (source.getE2EE) setE2ee(source.getE2EE());
  }, [source, loading, refreshPending]);

  // Changes from elsewhere arrive in bursts: one silent refresh after the last of them.
  useEffect(() => {
    if (!source) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const stop = source.subscribe(ownerId, () => {
      clearTimeout(timer);
      timer = setTimeout(() => void refresh(true), changeDebounceMs);
    });
    return () => {
      clearTimeout(timer);
      stop();
    };
  }, [source, ownerId, refresh]);

  useEffect(() => {
    const onFocus = () => {
      if (Date.now() - lastRefreshAt.current > focusRefreshAfterMs) void refresh(true);
    };
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, [refresh]);

  // A store that publishes its sync status is the truth for mode, pending count, encryption and
  // its own synchronisations (background ones included); the mirrors above serve sources without it.
  const subscribeStatus = useCallback(
    (onChange: () => void) => source?.onSyncStatus?.(onChange) ?? (() => {}),
    [source],
  );
  const readStatus = useCallback((): SyncStatus | null => source?.syncStatus?.() ?? null, [source]);
  const status = useSyncExternalStore(subscribeStatus, readStatus);

  return {
    source,
    loading,
    syncing: syncing || (status?.syncing ?? false),
    syncMode: status?.mode ?? syncMode,
    pending: status?.pending ?? pending,
    e2ee: status?.e2ee ?? e2ee,
    e2eeBusy,
    lastSyncedAt: status?.lastSyncedAt ?? null,
    openFailure,
    readOnly: Boolean(source?.isReadOnly?.()),
    retryOpen,
    refresh,
    refreshPending,
    setSyncing,
    setSyncMode,
    setE2ee,
    setE2eeBusy,
    current,
  };
}
