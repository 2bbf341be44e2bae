// The data source used inside the desktop host: every record lives in the local
// SQLite database, which stays the authority; the backend only mirrors it.
import { createBridge, type BridgeHandle, type SqlBridge } from './bridge';
import { errorText } from './errorText';
import { countPending, readLocal } from './localRead';
import { prepareSchema } from './localSchema';
import { batchStatements } from './localBatch';
import { batchIsEmpty, type RecordBatch } from './recordBatch';
import { ReadOnlyStoreError } from './readOnlyStore';
import {
  assignCategory,
  insertCategory,
  insertContact,
  moveOwner,
  removeCategory,
  upsertReminder,
  writeCategory,
  writeContact,
} from './localWrites';
import {
  now,
  type CategoryPatch,
  type ContactPatch,
  type DataSource,
  type E2EEState,
  type LoadResult,
  type NewCategory,
  type NewContact,
  type ReminderSetting,
  type SyncMode,
  type SyncStatus,
} from './records';
import { getBackend, type BackendClient } from './backend';
import { E2EEController } from './e2eeState';
import { createSecretStore, type SecretStore } from './secretStore';
import { SyncEngine, type ExclusiveStep, type SyncTarget } from './sync';
import { readMeta, writeMeta } from './syncMeta';
import type { Remote } from './syncRemote';

export const localConnection = 'sqlite:tenvra.db';

export interface LocalStoreOptions {
  /** The backend client the engine synchronises through (the run's shared one by default). */
  backend?: () => BackendClient;
  /** Where the encryption passphrase is remembered (the host's credential store by default). */
  secrets?: SecretStore;
}

export class LocalDataSource implements DataSource, SyncTarget {
  readonly supportsLocalSync = true;
  private handle: BridgeHandle | null = null;
  private mode: SyncMode = 'cloud';
  private _lastErr: string | null = null;
  private _readOnly = false;
  private readonly engine = new SyncEngine(this);
  readonly e2ee: E2EEController;
  private readonly backend: () => BackendClient;
  private status: SyncStatus = {
    mode: 'cloud',
    pending: 0,
    e2ee: { enabled: false, unlocked: false },
    syncing: false,
    lastError: null,
    lastSyncedAt: null,
  };
  private readonly statusListeners = new Set<() => void>();
  private statusOwner: string | null = null;
  private counting = false;
  private countAgain = false;

  constructor(
    private readonly bridge: SqlBridge = createBridge(),
    options: LocalStoreOptions = {},
  ) {
    this.backend = options.backend ?? getBackend;
    this.e2ee = new E2EEController(() => this.dbHandle, options.secrets ?? createSecretStore());
  }

  // --- what the sync engine needs -------------------------------------------------------------

  remote(): Remote | null {
    return this.backend().supabase ?? null;
  }

  db(): BridgeHandle {
    return this.dbHandle;
  }

  syncingChanged(): void {
    this.publish();
  }

  // --- published status -----------------------------------------------------------------------

  syncStatus(): SyncStatus {
    return this.status;
  }

  onSyncStatus(listener: () => void): () => void {
    this.statusListeners.add(listener);
    return () => this.statusListeners.delete(listener);
  }

  /** Recomputes the status (the pending count needs one read) and tells the listeners when it changed. */
  private publish(owner: string | null = this.statusOwner): void {
    if (owner !== null) this.statusOwner = owner;
    const make = (pending: number): SyncStatus => ({
      mode: this.mode,
      pending,
      e2ee: this.e2ee.state(this.statusOwner),
      syncing: this.engine.running,
      lastError: this._lastErr,
      lastSyncedAt: this.engine.lastSuccessAt(this.statusOwner),
    });
    const emit = (next: SyncStatus) => {
      const prev = this.status;
      if (
        prev.mode === next.mode &&
        prev.pending === next.pending &&
        prev.syncing === next.syncing &&
        prev.lastError === next.lastError &&
        prev.lastSyncedAt === next.lastSyncedAt &&
        prev.e2ee.enabled === next.e2ee.enabled &&
        prev.e2ee.unlocked === next.e2ee.unlocked
      )
        return;
      this.status = next;
      this.statusListeners.forEach((l) => l());
    };
    emit(make(this.status.pending));
    const counted = this.statusOwner;
    if (counted === null || !this.handle) return;
    // Start-up and bursts of writes ask several times at once: one count runs, and one more
    // after it when anything asked meanwhile.
    if (this.counting) {
      this.countAgain = true;
      return;
    }
    this.counting = true;
    countPending(this.handle, counted)
      .then(
        (pending) => counted === this.statusOwner && emit(make(pending)),
        (error: unknown) => console.warn('[pendingCount]', error),
      )
      .finally(() => {
        this.counting = false;
        if (!this.countAgain) return;
        this.countAgain = false;
        this.publish();
      });
  }

  /** A write finished: publish the new pending count and push it in the background. */
  private written(owner: string): void {
    this.publish(owner);
    this.engine.bgSync(owner);
  }

  /** Opens the database, creates missing tables and reads the stored sync mode. */
  async init(): Promise<void> {
    const db = await this.bridge.load(localConnection);
    // The host opens a database it may not write with query_only set.
    const [flag] = await db.select<{ query_only?: unknown }>('PRAGMA query_only');
    this._readOnly = Number(flag?.query_only) === 1;
    // On a read-only file this only checks that the tables exist.
    await prepareSchema(db);
    this.mode = (await readMeta(db, 'sync_mode')) === 'local' ? 'local' : 'cloud';
    this.handle = db;
  }

  /** True when the database could be opened for reading only; every change is then refused. */
  isReadOnly(): boolean {
    return this._readOnly;
  }

  private get dbHandle(): BridgeHandle {
    if (!this.handle) throw new Error('the local database is not open yet');
    return this.handle;
  }

  /** The database for a change; refuses at once when it can only be read. */
  private get writableDb(): BridgeHandle {
    if (this._readOnly) throw new ReadOnlyStoreError();
    return this.dbHandle;
  }

  async load(owner: string): Promise<LoadResult> {
    this._lastErr = null;
    const restored = this.engine
      .restoreLastSuccess(owner)
      .catch((err: unknown) => console.warn('[sync] 上次同步时间读取失败:', err));
    // In local mode nothing comes down first: the rows are read beside the last sync time, one
    // bridge round trip less before the first view has its data.
    if (this.engine.isLocalOnly()) {
      const [result] = await Promise.all([this.readLocal(owner), restored]);
      this.publish(owner);
      return result;
    }
    await restored;
    try {
      await this.engine.sync(owner);
    } catch (err) {
      this._lastErr = errorText(err);
      console.warn('[sync] load 时同步失败(离线可用):', err);
    }
    this.publish(owner);
    return this.readLocal(owner);
  }

  async readLocal(owner: string): Promise<LoadResult> {
    return readLocal(this.dbHandle, owner);
  }

  // Each write finishes its own statements first, then starts a background
  // synchronisation that it does not wait for.
  async createContact(owner: string, contact: NewContact): Promise<void> {
    await insertContact(this.writableDb, owner, contact);
    this.written(owner);
  }

  async updateContact(owner: string, id: string, patch: ContactPatch): Promise<void> {
    await writeContact(this.writableDb, owner, id, patch);
    this.written(owner);
  }

  async bulkAssignCategory(owner: string, ids: string[], categoryId: string | null): Promise<void> {
    await assignCategory(this.writableDb, owner, ids, categoryId);
    this.written(owner);
  }

  async createCategory(owner: string, category: NewCategory): Promise<void> {
    await insertCategory(this.writableDb, owner, category);
    this.written(owner);
  }

  async updateCategory(owner: string, id: string, patch: CategoryPatch): Promise<void> {
    if (await writeCategory(this.writableDb, owner, id, patch)) this.written(owner);
  }

  async deleteCategory(owner: string, id: string): Promise<void> {
    await removeCategory(this.writableDb, owner, id);
    this.written(owner);
  }

  async setReminder(owner: string, contactId: string, setting: ReminderSetting): Promise<void> {
    await upsertReminder(this.writableDb, owner, contactId, setting);
    this.written(owner);
  }

  async writeBatch(owner: string, batch: RecordBatch): Promise<void> {
    if (batchIsEmpty(batch)) return;
    await this.writableDb.batch(batchStatements(owner, batch, now()));
    this.written(owner);
  }

  async claimAccount(fromOwner: string, toOwner: string): Promise<void> {
    await moveOwner(this.writableDb, fromOwner, toOwner);
    this.publish(toOwner);
  }

  async pendingCount(owner: string): Promise<number> {
    return countPending(this.dbHandle, owner);
  }

  subscribe(owner: string, onChange: () => void): () => void {
    return this.engine.every(owner, onChange);
  }

  getSyncMode(): SyncMode {
    return this.mode;
  }

  async setSyncMode(owner: string, mode: SyncMode): Promise<void> {
    // Every signed-out start asks for local mode; a write that changes nothing would cost a
    // flush to disk ahead of the first read.
    if (mode !== this.mode) await writeMeta(this.writableDb, 'sync_mode', mode);
    this.mode = mode;
    this.publish(owner);
    if (mode !== 'cloud') return;
    try {
      await this.engine.sync(owner);
    } catch (err) {
      console.warn('[sync] 切云端后同步失败:', err);
    }
    this.publish(owner);
  }

  async syncNow(owner: string): Promise<boolean> {
    try {
      return await this.engine.sync(owner);
    } finally {
      this.publish(owner);
    }
  }

  lastSyncError(): string | null {
    return this._lastErr;
  }

  getE2EE(): E2EEState {
    return this.e2ee.state(this.statusOwner);
  }

  // Each encryption action waits for a running synchronisation and ends with one of its own,
  // whose failure is the action's failure.
  async enableE2EE(owner: string, passphrase: string): Promise<void> {
    await this.encryptionAction(owner, (remote) => this.e2ee.enable(remote, owner, passphrase));
  }

  async unlockE2EE(owner: string, passphrase: string): Promise<void> {
    await this.encryptionAction(owner, (remote) => this.e2ee.unlock(remote, owner, passphrase));
  }

  async disableE2EE(owner: string): Promise<void> {
    await this.encryptionAction(owner, (remote) => this.e2ee.disable(remote, owner));
  }

  private async encryptionAction(owner: string, step: ExclusiveStep): Promise<void> {
    try {
      await this.engine.exclusive(owner, async (remote) => {
        await step(remote);
        this.publish(owner);
      });
    } finally {
      this.publish(owner);
    }
  }
}
