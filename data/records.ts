// The three stored records, the data-source interface and the small helpers that
// many views share. Field names are the column names of the local and backend tables; how
// each column is stored, synchronised and shown is described once, in tables.ts.
import type { RecordBatch } from './recordBatch';
import { blankRecord, categoriesTable, columnsOf, contactsTable } from './tables';

export interface Contact {
  id: string;
  user_id: string;
  name: string;
  role: string | null;
  company: string | null;
  industry: string | null;
  city: string | null;
  phone: string | null;
  email: string | null;
  notes: string | null;
  resource_tags: string | null;
  met_at: string | null;
  birthday: string | null;
  preferences: string | null;
  strength: number;
  last_contact_at: string | null;
  interaction_count: number;
  category_id: string | null;
  is_demo: number;
  created_at: string | null;
  updated_at: string | null;
  deleted_at: string | null;
}

export interface Category {
  id: string;
  user_id: string;
  name: string;
  color: string;
  sort: number;
  preset_key: string | null;
  created_at: string | null;
  updated_at: string | null;
  deleted_at: string | null;
}

export interface ReminderSetting {
  frequency_days: number;
  enabled: number;
  /** When the reminder was last set, as stored; loads carry it, edits in memory may not. */
  updated_at?: string | null;
}

export type ReminderMap = Record<string, ReminderSetting>;

/** A reminder as stored and synchronised: at most one per contact. */
export interface Reminder {
  user_id: string;
  contact_id: string;
  frequency_days: number;
  enabled: number;
  updated_at: string | null;
  deleted_at: string | null;
}

export interface LoadResult {
  contacts: Contact[];
  categories: Category[];
  reminders: ReminderMap;
}

/** The order of a contact's fields for reading, pushing and pulling. */
export const contactColumns = columnsOf(contactsTable);

/** A contact with every field at its stored default: empty texts as null, strength 50, no stamps. */
export function blankContact(id: string, userId: string): Contact {
  return { ...blankRecord(contactsTable), id, user_id: userId };
}

export const categoryColumns = columnsOf(categoriesTable);

/** Fields the interface may change on a contact; `user_id`, `id` and stamps are the store's. */
export type ContactPatch = Partial<Omit<Contact, 'id' | 'user_id' | 'created_at' | 'updated_at' | 'deleted_at'>>;
export type CategoryPatch = Partial<Pick<Category, 'name' | 'color'>>;

export interface NewContact {
  id: string;
  name: string;
  company?: string;
  role?: string;
  phone?: string;
}

export interface NewCategory {
  id: string;
  name: string;
  color: string;
  sort: number;
}

export type SyncMode = 'cloud' | 'local';

export interface E2EEState {
  enabled: boolean;
  unlocked: boolean;
}

/** What the local store publishes about its synchronisation; a new object on every change. */
export interface SyncStatus {
  mode: SyncMode;
  pending: number;
  e2ee: E2EEState;
  syncing: boolean;
  lastError: string | null;
  /** When a synchronisation last succeeded in this run (ISO 8601), or null. */
  lastSyncedAt: string | null;
}

/** Core operations are offered by every data source; the rest only by the local store. */
export interface DataSource {
  load(owner: string): Promise<LoadResult>;
  createContact(owner: string, contact: NewContact): Promise<void>;
  updateContact(owner: string, id: string, patch: ContactPatch): Promise<void>;
  bulkAssignCategory(owner: string, ids: string[], categoryId: string | null): Promise<void>;
  createCategory(owner: string, category: NewCategory): Promise<void>;
  updateCategory(owner: string, id: string, patch: CategoryPatch): Promise<void>;
  deleteCategory(owner: string, id: string): Promise<void>;
  setReminder(owner: string, contactId: string, setting: ReminderSetting): Promise<void>;
  subscribe(owner: string, onChange: () => void): () => void;

  supportsLocalSync?: boolean;
  /** True when the store can only be read: every change is refused with a clear text. */
  isReadOnly?(): boolean;
  claimAccount?(fromOwner: string, toOwner: string): Promise<void>;
  pendingCount?(owner: string): Promise<number>;
  getSyncMode?(): SyncMode;
  setSyncMode?(owner: string, mode: SyncMode): Promise<void>;
  syncNow?(owner: string): Promise<boolean>;
  lastSyncError?(): string | null;
  getE2EE?(): E2EEState;
  enableE2EE?(owner: string, passphrase: string): Promise<void>;
  unlockE2EE?(owner: string, passphrase: string): Promise<void>;
  disableE2EE?(owner: string): Promise<void>;
  /** Writes many changes at once, all or nothing (imports and merges). */
  writeBatch?(owner: string, batch: RecordBatch): Promise<void>;
  /** The current sync status and its change notifications (for useSyncExternalStore). */
  syncStatus?(): SyncStatus;
  onSyncStatus?(listener: () => void): () => void;
}

const presetLabels: Record<string, string> = {
  core: '核心',
  strong: '强',
  medium: '中',
  weak: '弱',
  normal: '普通',
};

export function categoryDisplayName(category: Pick<Category, 'name' | 'preset_key'>): string {
  if (category.name) return category.name;
  // Own keys only: a key such as "constructor" must not find what every object inherits.
  const key = category.preset_key;
  return key && Object.hasOwn(presetLabels, key) ? presetLabels[key] : '未命名';
}

const dayMs = 86_400_000;

/** Whole days from the instant to now; −1 when there is no readable instant. */
export function daysSince(stamp: string | null | undefined, nowMs: number = Date.now()): number {
  const at = stamp ? new Date(stamp).getTime() : NaN;
  // A time that does not parse counts as no record, never as NaN days.
  if (Number.isNaN(at)) return -1;
  return Math.floor((nowMs - at) / dayMs);
}

export function strengthColor(strength: number): string {
  if (strength >= 75) return '#e0504f';
  if (strength >= 50) return '#d48a20';
  return '#4aa3df';
}

export const categoryPalette = [
  '#e0504f',
  '#d48a20',
  '#34c759',
  '#4aa3df',
  '#5856d6',
  '#af52de',
  '#ff2d55',
  '#5ac8fa',
  '#ff9500',
  '#8a94a6',
] as const;

/** Preselected colour for a new category. */
export const defaultCategoryColor = categoryPalette[4];

/** Current time as ISO 8601 UTC with milliseconds. */
export function now(): string {
  return new Date().toISOString();
}

export function newId(): string {
  return crypto.randomUUID();
}

/** Category id → colour, as the shell derives it from its category list. */
export type CatColor = Readonly<Record<string, string>>;

/** Colour of a contact's dot: its category's colour, else the strength tier. */
export function contactColor(contact: Pick<Contact, 'category_id' | 'strength'>, catColor: CatColor): string {
  const c = contact.category_id ? catColor[contact.category_id] : undefined;
  return c ?? strengthColor(contact.strength);
}
