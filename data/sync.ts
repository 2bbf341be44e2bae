// Where synchronisation with the backend plugs into the local store. The store calls
// `sync` on every load and `bgSync` after every write; until the backend exchange
// arrives, a synchronisation receives nothing and reports false.
import type { SyncMode } from './records';

/** How often a subscribed shell asks for a synchronisation. */
export const syncIntervalMs = 45_000;

export interface SyncTarget {
  getSyncMode(): SyncMode;
}

export class SyncEngine {
  private syncing = false;

  constructor(private readonly target: SyncTarget) {}

  /** One synchronisation; true when rows were received. Fails with the first error met. */
  async sync(owner: string): Promise<boolean> {
    if (this.target.getSyncMode() === 'local' || this.syncing) return false;
    this.syncing = true;
    try {
      return await this.exchange(owner);
    } finally {
      this.syncing = false;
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

  // Push of pending rows, then pull of remote changes. Nothing leaves the machine
  // until the backend client is wired in, so nothing is received either.
  private async exchange(_owner: string): Promise<boolean> {
    return false;
  }
}
