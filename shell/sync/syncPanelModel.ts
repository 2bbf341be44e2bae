// What the sync settings panel shows for a given state of the store, kept apart
// from the components so that every state can be checked without a DOM.
import type { E2EEState, SyncMode } from '../../data/records';

export const minPassphraseLength = 8;

export interface ModeCardText {
  mode: SyncMode;
  icon: string;
  title: string;
  description: string;
}

export const modeCards: readonly ModeCardText[] = [
  {
    mode: 'cloud',
    icon: '☁️',
    title: '云同步',
    description: '本机为主，后台与云端（Supabase）双向同步。多设备可共享，方便。',
  },
  {
    mode: 'local',
    icon: '🔒',
    title: '仅本地（隐私）',
    description: '数据只存这台设备，永不上传任何服务器。关闭一切同步。',
  },
];

export interface PendingView {
  countText: string;
  /** Gold when something waits, muted otherwise. */
  waiting: boolean;
  /** The sync-now button, in cloud mode only. */
  syncButton: { label: string; disabled: boolean } | null;
  showsLocalNote: boolean;
  /** When the last synchronisation succeeded, in cloud mode only. */
  lastSyncText: string | null;
}

const twoDigits = (n: number) => String(n).padStart(2, '0');

/** The local time of an instant as the panel shows it: "2026-12-15 09:05". */
export function localTimeText(iso: string): string {
  const t = new Date(iso);
  if (Number.isNaN(t.getTime())) return iso;
  const day = `${t.getFullYear()}-${twoDigits(t.getMonth() + 1)}-${twoDigits(t.getDate())}`;
  return `${day} ${twoDigits(t.getHours())}:${twoDigits(t.getMinutes())}`;
}

export function pendingView(
  mode: SyncMode,
  pending: number,
  syncing: boolean,
  lastSyncedAt: string | null = null,
): PendingView {
  return {
    countText: `${pending} 项`,
    waiting: pending > 0,
    syncButton: mode === 'cloud' ? { label: syncing ? '同步中…' : '立即同步', disabled: syncing } : null,
    showsLocalNote: mode === 'local' && pending > 0,
    lastSyncText:
      mode !== 'cloud' ? null : lastSyncedAt ? `上次同步成功：${localTimeText(lastSyncedAt)}` : '尚未同步成功',
  };
}

/** The note under a locked encryption box: what happens to this device's changes meanwhile. */
export const lockedNote = '此设备尚未解锁：改动先留在本机，输入口令解锁后加密上云。';

export type EncryptionStatus = 'off' | 'unlocked' | 'locked';

export function encryptionStatus(e2ee: E2EEState): EncryptionStatus {
  if (!e2ee.enabled) return 'off';
  return e2ee.unlocked ? 'unlocked' : 'locked';
}

/** The marker after the heading; none while encryption is off. */
export const statusMarker: Record<EncryptionStatus, { text: string; color: string } | null> = {
  off: null,
  unlocked: { text: '● 已开启', color: '#34c759' },
  locked: { text: '● 已锁定', color: '#e0504f' },
};

/** Length in characters as a person counts them, so that one emoji is one character. */
export function passphraseLength(passphrase: string): number {
  return Array.from(passphrase).length;
}

export type EncryptionControls =
  | { kind: 'passphrase'; action: 'enable' | 'unlock'; label: string; canSubmit: boolean }
  | { kind: 'disable'; label: string; disabled: boolean };

export function encryptionControls(status: EncryptionStatus, busy: boolean, passphrase: string): EncryptionControls {
  if (status === 'unlocked') return { kind: 'disable', label: '关闭加密（把明文重新推上云）', disabled: busy };
  const action = status === 'off' ? 'enable' : 'unlock';
  return {
    kind: 'passphrase',
    action,
    label: busy ? '处理中…' : action === 'enable' ? '启用' : '解锁',
    canSubmit: !busy && passphraseLength(passphrase) >= minPassphraseLength,
  };
}
