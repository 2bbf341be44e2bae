// The data source used inside the desktop host: every record lives in the local
// SQLite database, which stays the authority; the backend only mirrors it.
import { createBridge, type BridgeHandle, type SqlBridge } from './bridge';
import { messageOf } from './errorText';
import { countPending, readLocal } from './localRead';
import { prepareSchema } from './localSchema';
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
import type {
  CategoryPatch,
  ContactPatch,
  DataSource,
  E2EEState,
  LoadResult,
  NewCategory,
  NewContact,
  ReminderSetting,
  SyncMode,
} from './records';
import { SyncEngine } from './sync';
import { cursor, setCursor } from './syncMeta';

export const localConnection = 'sqlite:tenvra.db';

export class LocalDataSource implements DataSource {
  readonly supportsLocalSync = true;
  private handle: BridgeHandle | null = null;
  private mode: SyncMode = 'cloud';
  private _lastErr: string | null = null;
  private _readOnly = false;
  private readonly engine = new SyncEngine(this);

  constructor(private readonly bridge: SqlBridge = createBridge()) {}

  /** Opens the database, creates missing tables and reads the stored sync mode. */
  async init(): Promise<void> {
    const db = await this.bridge.load(localConnection);
    // The host opens a database it may not write with query_only set.
    const [flag] = await db.select<{ query_only?: unknown }>('PRAGMA query_only');
    this._readOnly = Number(flag?.query_only) === 1;
    // On a read-only file this only checks that the tables exist.
    await prepareSchema(db);
    this.mode = (await cursor(db, 'sync_mode')) === 'local' ? 'local' : 'cloud';
    this.handle = db;
  }

  /** True when the database could be opened for reading only; every change is then refused. */
  isReadOnly(): boolean {
    return this._readOnly;
  }

  private get db(): BridgeHandle {
    if (!this.handle) throw new Error('the local database is not open yet');
    return this.handle;
  }

  /** The database for a change; refuses at once when it can only be read. */
  private get writableDb(): BridgeHandle {
    if (this._readOnly) throw new ReadOnlyStoreError();
    return this.db;
  }

  async load(owner: string): Promise<LoadResult> {
    this._lastErr = null;
    try {
      await this.engine.sync(owner);
    } catch (err) {
      this._lastErr = messageOf(err);
      console.warn('[sync] load 时同步失败(离线可用):', err);
    }
    return this.readLocal(owner);
  }

  async readLocal(owner: string): Promise<LoadResult> {
    return readLocal(this.db, owner);
  }

  // Each write finishes its own statements first, then starts a background
  // synchronisation that it does not wait for.
  async createContact(owner: string, contact: NewContact): Promise<void> {
    await insertContact(this.writableDb, owner, contact);
    this.engine.bgSync(owner);
  }

  async updateContact(owner: string, id: string, patch: ContactPatch): Promise<void> {
    await writeContact(this.writableDb, owner, id, patch);
    this.engine.bgSync(owner);
  }

  async bulkAssignCategory(owner: string, ids: string[], categoryId: string | null): Promise<void> {
    await assignCategory(this.writableDb, owner, ids, categoryId);
    this.engine.bgSync(owner);
  }

  async createCategory(owner: string, category: NewCategory): Promise<void> {
    await insertCategory(this.writableDb, owner, category);
    this.engine.bgSync(owner);
  }

  async updateCategory(owner: string, id: string, patch: CategoryPatch): Promise<void> {
    if (await writeCategory(this.writableDb, owner, id, patch)) this.engine.bgSync(owner);
  }

  async deleteCategory(owner: string, id: string): Promise<void> {
    await removeCategory(this.writableDb, owner, id);
    this.engine.bgSync(owner);
  }

  async setReminder(owner: string, contactId: string, setting: ReminderSetting): Promise<void> {
    await upsertReminder(this.writableDb, owner, contactId, setting);
    this.engine.bgSync(owner);
  }

  async claimAccount(fromOwner: string, toOwner: string): Promise<void> {
    await moveOwner(this.writableDb, fromOwner, toOwner);
  }

  async pendingCount(owner: string): Promise<number> {
    return countPending(this.db, owner);
  }

  subscribe(owner: string, onChange: () => void): () => void {
    return this.engine.every(owner, onChange);
  }

  getSyncMode(): SyncMode {
    return this.mode;
  }

  async setSyncMode(owner: string, mode: SyncMode): Promise<void> {
    await setCursor(this.writableDb, 'sync_mode', mode);
    this.mode = mode;
    if (mode !== 'cloud') return;
    try {
      await this.engine.sync(owner);
    } catch (err) {
      console.warn('[sync] 切云端后同步失败:', err);
    }
  }

  syncNow(owner: string): Promise<boolean> {
    return this.engine.sync(owner);
  }

  lastSyncError(): string | null {
    return this._lastErr;
  }

  getE2EE(): E2EEState {
    return { enabled: false, unlocked: false };
  }
}
