// What the sync settings panel asks of the shell: switching the mode, syncing now
// and the three encryption actions. Each ends with a silent refresh.
import { useMemo } from 'react';
import type { DataSource, SyncMode } from '../data/records';
import { errorText } from '../data/errorText';
import type { ShowToast } from './useToast';
import type { ShellSource } from './useShellSource';

export interface SyncActions {
  onSetMode(mode: SyncMode): Promise<void>;
  onSyncNow(): Promise<void>;
  onEnableE2EE(passphrase: string): Promise<void>;
  onUnlockE2EE(passphrase: string): Promise<void>;
  onDisableE2EE(): Promise<void>;
}

export function useSyncActions(shell: ShellSource, showToast: ShowToast, openSignIn: () => void): SyncActions {
  const { current, refresh, refreshPending, setSyncing, setSyncMode, setE2ee, setE2eeBusy } = shell;

  return useMemo(() => {
    async function encryptionAction(run: (src: DataSource, owner: string) => Promise<void> | undefined, done: string) {
      const src = current.source;
      if (!src) return;
      setE2eeBusy(true);
      try {
        const action = run(src, current.ownerId);
        if (action) {
          await action;
          showToast(done);
        }
        if (src.getE2EE) setE2ee(src.getE2EE());
        await refreshPending();
        await refresh(true);
      } catch (error) {
        console.warn('[e2ee]', error);
        showToast(errorText(error), 'err');
      } finally {
        setE2eeBusy(false);
      }
    }

    return {
      async onSetMode(mode) {
        const src = current.source;
        if (!src?.setSyncMode) return;
        if (mode === 'cloud' && !current.hasSession) {
          openSignIn();
          return;
        }
        setSyncMode(mode);
        try {
          await src.setSyncMode(current.ownerId, mode);
        } catch (error) {
          // Show the mode the store really kept, not the one that was refused.
          console.warn('[setSyncMode]', error);
          if (src.getSyncMode) setSyncMode(src.getSyncMode());
          void refreshPending();
          showToast('切换失败：' + errorText(error), 'err');
          return;
        }
        await refresh(true);
        void refreshPending();
        showToast(mode === 'local' ? '已切换：仅本地（数据不上传）' : '已切换：云同步');
      },

      async onSyncNow() {
        const src = current.source;
        if (!src?.syncNow) return;
        setSyncing(true);
        let failure: unknown = null;
        try {
          await src.syncNow(current.ownerId);
        } catch (error) {
          console.warn('[syncNow]', error);
          failure = error;
        }
        await refresh(true);
        await refreshPending();
        // A failure is never reported as success: the reason is shown as the first load shows it.
        if (failure !== null) showToast('同步失败：' + errorText(failure), 'err');
        else showToast('已同步');
      },

      onEnableE2EE: (passphrase) =>
        encryptionAction((src, owner) => src.enableE2EE?.(owner, passphrase), '已启用端到端加密，数据已加密上云'),
      onUnlockE2EE: (passphrase) => encryptionAction((src, owner) => src.unlockE2EE?.(owner, passphrase), '已解锁'),
      onDisableE2EE: () => encryptionAction((src, owner) => src.disableE2EE?.(owner), '已关闭加密'),
    };
  }, [current, refresh, refreshPending, setSyncing, setSyncMode, setE2ee, setE2eeBusy, showToast, openSignIn]);
}
