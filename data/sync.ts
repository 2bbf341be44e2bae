// The sync engine of the local store: pushes the rows changed on this device, then pulls the rows
// changed elsewhere, one request per table each way. The local database stays the authority.
import type { BridgeHandle } from './bridge';
import type { E2EEController } from './e2eeState';
import type { SyncMode } from './records';
import { pullReminders, pullTable } from './syncPull';
import { pushReminders, pushTable } from './syncPush';
import type { Remote } from './syncRemote';

/** How often a subscribed shell asks for a synchronisation. */
export const syncIntervalMs = 45_000;

export interface SyncTarget {
  getSyncMode(): SyncMode;
  /** The signed-in backend client, or null when this run has no backend. */
  remote(): Remote | null;
  db(): BridgeHandle;
  readonly e2ee: E2EEController;
  /** Told when a synchronisation starts and ends, so the store can publish its state. */
  syncingChanged(syncing: boolean): void;
}

export class SyncEngine {
  private syncing = false;

  constructor(private readonly target: SyncTarget) {}

  get running(): boolean {
    return this.syncing;
  }

  /** One synchronisation; true when rows were received. Fails with the first error met. */
  async sync(owner: string): Promise<boolean> {
    if (this.target.getSyncMode() === 'local' || this.syncing) return false;
    const remote = this.target.remote();
    if (!remote) return false;
    this.syncing = true;
    this.target.syncingChanged(true);
    try {
      return await this.exchange(remote, owner);
    } finally {
      this.syncing = false;
      this.target.syncingChanged(false);
    }
  }

  /** Starts a synchronisation without waiting; its failure is only logged. */
  bgSync(owner: string): void {
    this.sync(owner).catch((err: unknown) => console.warn('[sync] 后台同步失败:', err));
  }

  /** Repeats `sync` on a timer and calls back when rows arrived; returns the stop operation. */
  every(owner: string, onReceived: () => void): () => void {
    const timer = setInterval(() => {
      this.sync(owner).then(
        (received) => {
          if (received) onReceived();
        },
        () => {
          // The next tick retries; a timer has nobody to tell.
        },
      );
    }, syncIntervalMs);
    return () => clearInterval(timer);
  }

  private async exchange(remote: Remote, owner: string): Promise<boolean> {
    const db = this.target.db();
    const e2ee = this.target.e2ee;
    await e2ee.ensure(remote, owner);
    await pushTable(db, remote, owner, 'contacts', e2ee.seal);
    await pushTable(db, remote, owner, 'rel_categories', e2ee.seal);
    await pushReminders(db, remote, owner);
    const contacts = await pullTable(db, remote, owner, 'contacts', e2ee.open);
    const categories = await pullTable(db, remote, owner, 'rel_categories', e2ee.open);
    const reminders = await pullReminders(db, remote, owner);
    return contacts || categories || reminders;
  }
}
