// The sync engine of the local store: pushes the rows changed on this device, then pulls the rows
// changed elsewhere, one request per table each way. The local database stays the authority.
import type { BridgeHandle } from './bridge';
import type { E2EEController } from './e2eeState';
import type { SyncMode } from './records';
import { dropDeletedCategories, pullTable } from './syncPull';
import { FormRefused, pushTable, resendGuarded } from './syncPush';
import { accountOnlyMeta, setAccountOnlyMeta } from './syncMeta';
import type { Remote } from './syncRemote';
import { syncOrder, type SyncedTable } from './tables';

/** How often a subscribed shell asks for a synchronisation. */
const syncIntervalMs = 45_000;

export interface SyncTarget {
  getSyncMode(): SyncMode;
  /** The signed-in backend client, or null when this run has no backend. */
  remote(): Remote | null;
  db(): BridgeHandle;
  readonly e2ee: E2EEController;
  /** Told when a synchronisation starts and ends, so the store can publish its state. */
  syncingChanged(syncing: boolean): void;
}

/** The step of an encryption action, run with the backend before its closing synchronisation. */
export type ExclusiveStep = (remote: Remote) => Promise<void>;

export class SyncEngine {
  private syncing = false;
  /** When each account's last synchronisation ran to its end (ISO 8601); also kept in the store. */
  private readonly lastSuccess = new Map<string, string>();
  /** Settles when the running synchronisation or encryption action ends. */
  private settled: Promise<unknown> = Promise.resolve();

  constructor(private readonly target: SyncTarget) {}

  get running(): boolean {
    return this.syncing;
  }

  lastSuccessAt(owner: string | null): string | null {
    return owner === null ? null : (this.lastSuccess.get(owner) ?? null);
  }

  /** Reads an account's remembered last success once, so it shows before this run's first sync. */
  async restoreLastSuccess(owner: string): Promise<void> {
    if (this.lastSuccess.has(owner)) return;
    const stored = await accountOnlyMeta(this.target.db(), owner, 'last_synced_at');
    if (stored && !this.lastSuccess.has(owner)) this.lastSuccess.set(owner, stored);
  }

  private async recordSuccess(owner: string): Promise<void> {
    const at = new Date().toISOString();
    this.lastSuccess.set(owner, at);
    await setAccountOnlyMeta(this.target.db(), owner, 'last_synced_at', at);
  }

  /** One synchronisation; true when rows were received. Fails with the first error met. */
  /** Whether this device keeps its rows to itself: `sync` then ends at once. */
  isLocalOnly(): boolean {
    return this.target.getSyncMode() === 'local';
  }

  async sync(owner: string): Promise<boolean> {
    if (this.target.getSyncMode() === 'local' || this.syncing) return false;
    const remote = this.target.remote();
    if (!remote) return false;
    return this.hold(() => this.exchange(remote, owner, false));
  }

  /**
   * An encryption action: waits for a running synchronisation to end, keeps every other one
   * out while its step runs, then synchronises pulling first, so rows changed elsewhere come
   * down (opened with the new key) before anything of this device goes up.
   */
  async exclusive(owner: string, step: ExclusiveStep): Promise<boolean> {
    const remote = this.target.remote();
    if (!remote) throw new Error('未配置云端服务');
    while (this.syncing) await this.settled.catch(() => undefined);
    return this.hold(async () => {
      await step(remote);
      if (this.target.getSyncMode() === 'local') return false;
      return this.exchange(remote, owner, true);
    });
  }

  private async hold(run: () => Promise<boolean>): Promise<boolean> {
    this.syncing = true;
    this.target.syncingChanged(true);
    const running = run();
    this.settled = running;
    try {
      return await running;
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

  private async exchange(remote: Remote, owner: string, pullFirst: boolean): Promise<boolean> {
    const db = this.target.db();
    const e2ee = this.target.e2ee;
    await e2ee.ensure(remote, owner);
    const pushAll = async () => {
      for (const table of syncOrder) await pushTable(db, remote, owner, table, e2ee.seal);
    };
    const push = async () => {
      try {
        await pushAll();
      } catch (error) {
        if (!(error instanceof FormRefused)) throw error;
        // Switched on, off or re-keyed elsewhere since this sync looked: follow the account and
        // try once more (a locked device then keeps its rows pending).
        await e2ee.ensure(remote, owner);
        await pushAll();
      }
    };
    // Rows pulled in the form the account no longer has go straight back: the sooner they do,
    // the smaller the chance that another device's newer edit lands in between.
    const sendBack = async (table: SyncedTable, stamps: Map<string, string>) => {
      await e2ee.ensure(remote, owner);
      await resendGuarded(db, remote, owner, table, stamps, e2ee.seal);
    };
    const pull = () => this.pullAll(remote, owner, sendBack);
    let received = false;
    if (pullFirst) {
      received = await pull();
      // The pull took a while: follow the account's setting as it is now before sending.
      await e2ee.ensure(remote, owner);
    }
    await push();
    received = (await pull()) || received;
    // Rows pulled may point at a category deleted meanwhile: those go out now rather than at the
    // next trigger.
    const dropped = received ? await dropDeletedCategories(db, owner) : 0;
    if (dropped > 0) await pushTable(db, remote, owner, 'contacts', e2ee.seal);
    await this.recordSuccess(owner);
    return received;
  }

  private async pullAll(
    remote: Remote,
    owner: string,
    sendBack: (table: SyncedTable, stamps: Map<string, string>) => Promise<void>,
  ): Promise<boolean> {
    const db = this.target.db();
    const open = this.target.e2ee.open;
    let received = false;
    for (const table of syncOrder) {
      const resent = { rows: 0, stamps: new Map<string, string>() };
      received = (await pullTable(db, remote, owner, table, open, resent)) || received;
      // The account may have been switched on or off meanwhile (that is often why rows came in
      // the other form): `sendBack` follows it before sending them.
      if (resent.rows > 0) await sendBack(table, resent.stamps);
    }
    return received;
  }
}
