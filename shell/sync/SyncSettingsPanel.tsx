import { useRef } from 'react';
import type { E2EEState, SyncMode } from '../../data/records';
import { useModal } from '../modal/useModal';
import { EncryptionBox } from './EncryptionBox';
import { MailBox } from './MailBox';
import { PendingBox } from './PendingBox';
import { SyncModeCard } from './SyncModeCard';
import { modeCards } from './syncPanelModel';
import './SyncSettingsPanel.css';

export interface SyncSettingsPanelProps {
  mode: SyncMode;
  pending: number;
  syncing: boolean;
  e2ee: E2EEState;
  busy: boolean;
  /** When a synchronisation last succeeded, or null. */
  lastSyncedAt?: string | null;
  onSetMode(mode: SyncMode): void | Promise<void>;
  onSyncNow(): void | Promise<void>;
  onEnableE2EE(passphrase: string): void | Promise<void>;
  onUnlockE2EE(passphrase: string): void | Promise<void>;
  onDisableE2EE(): void | Promise<void>;
  onClose(): void;
  /** The daily reminder mail, where a signed-in account's own server can send it. */
  mail?: { enabled: boolean; busy: boolean } | null;
  onMail?(enabled: boolean): void | Promise<void>;
}

/**
 * Where the data goes: cloud or local only, what still waits to be sent, and
 * end-to-end encryption. It shows what the shell passes and calls its handlers;
 * the shell reports the outcome in its toasts. Escape deliberately does not close it.
 */
export function SyncSettingsPanel(props: SyncSettingsPanelProps) {
  const { mode, pending, syncing, e2ee, busy, onClose } = props;
  const panelRef = useRef<HTMLDivElement>(null);
  const onKeyDown = useModal(panelRef);
  return (
    <div className="sp-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div
        ref={panelRef}
        className="sp-panel glass-strong fade-up"
        role="dialog"
        aria-modal="true"
        aria-label="同步设置"
        onKeyDown={onKeyDown}
      >
        <div className="sp-head">
          <h2 className="sp-title">同步设置</h2>
          <button type="button" className="sp-close" aria-label="关闭" onClick={onClose}>
            ✕
          </button>
        </div>
        <p className="sp-subtitle">数据始终以本机 SQLite 为准；下面决定它是否、以及如何离开设备。</p>
        <div className="sp-modes">
          {modeCards.map((card) => (
            <SyncModeCard
              key={card.mode}
              card={card}
              current={card.mode === mode}
              onPick={() => void props.onSetMode(card.mode)}
            />
          ))}
        </div>
        <PendingBox
          mode={mode}
          pending={pending}
          syncing={syncing}
          lastSyncedAt={props.lastSyncedAt ?? null}
          onSyncNow={() => void props.onSyncNow()}
        />
        {mode === 'cloud' ? (
          <EncryptionBox
            e2ee={e2ee}
            busy={busy}
            onEnable={(passphrase) => void props.onEnableE2EE(passphrase)}
            onUnlock={(passphrase) => void props.onUnlockE2EE(passphrase)}
            onDisable={() => void props.onDisableE2EE()}
          />
        ) : null}
        {mode === 'cloud' && props.mail && props.onMail ? (
          <MailBox
            enabled={props.mail.enabled}
            busy={props.mail.busy}
            encrypted={e2ee.enabled}
            onChange={(enabled) => void props.onMail?.(enabled)}
          />
        ) : null}
        <p className="sp-footer">
          数据文件：本机应用支持目录 / <code>tenvra.db</code>。想彻底离线备份，直接复制这个文件即可。
        </p>
      </div>
    </div>
  );
}
