import type { SyncMode } from '../../data/records';
import { pendingView } from './syncPanelModel';

interface PendingBoxProps {
  mode: SyncMode;
  pending: number;
  syncing: boolean;
  lastSyncedAt?: string | null;
  onSyncNow(): void;
}

/** How many changes wait for the backend, with the way to send them now. */
export function PendingBox({ mode, pending, syncing, lastSyncedAt = null, onSyncNow }: PendingBoxProps) {
  const view = pendingView(mode, pending, syncing, lastSyncedAt);
  return (
    <section className="sp-box sp-pending" aria-label="待同步改动">
      <div className="sp-pending-line">
        <span className="sp-dim">待同步改动</span>
        <span className={view.waiting ? 'sp-count sp-count-waiting' : 'sp-count'}>{view.countText}</span>
      </div>
      {view.syncButton ? (
        <button type="button" className="sp-gold sp-sync-now" disabled={view.syncButton.disabled} onClick={onSyncNow}>
          {view.syncButton.label}
        </button>
      ) : null}
      {view.lastSyncText ? <p className="sp-note sp-last-sync">{view.lastSyncText}</p> : null}
      {view.showsLocalNote ? <p className="sp-note">这些改动留在本地。切回「云同步」后会一次性推送上云。</p> : null}
    </section>
  );
}
