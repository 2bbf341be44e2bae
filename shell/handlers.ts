// The nine change handlers through which every edit of contacts, categories and
// reminders passes. Each one shows its change at once, then asks the data source
// to store it; a refusal reverts only what that handler changed (fields that a
// later edit has overwritten in the meantime are left alone) and is reported in red.
import {
  blankContact,
  type Category,
  type CategoryPatch,
  type Contact,
  type ContactPatch,
  type DataSource,
  type ReminderMap,
  type ReminderSetting,
  newId,
  now,
} from '../data/records';
import { isReadOnlyStoreError } from '../data/readOnlyStore';
import { changeContacts, changeOneContact, pick, revertFields, type Undo } from './contactChanges';
import { findContact } from './contactIndex';

/** One piece of shell state: read the current value, or replace it from the current value. */
export interface Cell<T> {
  get(): T;
  update(change: (current: T) => T): void;
}

export type ToastType = 'ok' | 'err';
export type ShowToast = (msg: string, type?: ToastType) => void;

export interface ShellCells {
  contacts: Cell<Contact[]>;
  categories: Cell<Category[]>;
  reminders: Cell<ReminderMap>;
  /** The copy of the contact shown in the detail panel. */
  selected: Cell<Contact | null>;
}

export interface HandlerDeps extends ShellCells {
  source(): DataSource | null;
  ownerId(): string;
  showToast: ShowToast;
}

/** What the new-contact form hands over; the name is already trimmed. */
export interface ContactDraft {
  name: string;
  company?: string;
  role?: string;
  phone?: string;
}

export interface ChangeHandlers {
  assignCategory(contactId: string, categoryId: string | null): Promise<void>;
  assignCategoryBulk(contactIds: string[], categoryId: string | null): Promise<void>;
  logContact(contactId: string): Promise<void>;
  createContact(draft: ContactDraft): Promise<void>;
  updateContact(contactId: string, fields: ContactPatch): Promise<void>;
  setReminder(contactId: string, setting: ReminderSetting): Promise<void>;
  createCategory(name: string, color: string): Promise<Category | null>;
  updateCategory(categoryId: string, fields: CategoryPatch): Promise<void>;
  deleteCategory(categoryId: string): Promise<void>;
}

/** The message of a refusal, whatever shape the error has. */
export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (error && typeof error === 'object' && 'message' in error) return String((error as { message: unknown }).message);
  return String(error);
}

/** One more than the largest `sort` in the list, counting from 0. */
export function nextCategorySort(categories: readonly Category[]): number {
  return categories.reduce((max, c) => Math.max(max, c.sort ?? 0), 0) + 1;
}

export function buildNewContact(draft: ContactDraft, ownerId: string, id: string, stamp: string): Contact {
  return {
    ...blankContact(id, ownerId),
    name: draft.name,
    role: draft.role || null,
    company: draft.company || null,
    phone: draft.phone || null,
    created_at: stamp,
    updated_at: stamp,
  };
}

export function createChangeHandlers(deps: HandlerDeps): ChangeHandlers {
  const { showToast } = deps;

  /** Stores the change; on refusal logs, reverts and reports. Resolves to whether it was stored. */
  async function store(tag: string, write: () => Promise<void>, undo: Undo, failure: (error: unknown) => string) {
    try {
      await write();
      return true;
    } catch (error) {
      console.warn(`[${tag}]`, error);
      undo();
      // A read-only store says why in one text; the handler's own text would hide it.
      showToast(isReadOnlyStoreError(error) ? error.message : failure(error), 'err');
      return false;
    }
  }

  async function assignCategory(contactId: string, categoryId: string | null) {
    const source = deps.source();
    if (!source) return;
    const undo = changeOneContact(deps, contactId, { category_id: categoryId });
    const ok = await store(
      'assignCategory',
      () => source.updateContact(deps.ownerId(), contactId, { category_id: categoryId }),
      undo,
      () => '归类失败，已撤销',
    );
    if (ok) showToast(categoryId ? '已归类' : '已取消分类');
  }

  async function assignCategoryBulk(contactIds: string[], categoryId: string | null) {
    const source = deps.source();
    if (!source || contactIds.length === 0) return;
    const ids = new Set(contactIds);
    const undo = changeContacts(deps, (c) => (ids.has(c.id) ? { category_id: categoryId } : null));
    const ok = await store(
      'assignCategoryBulk',
      () => source.bulkAssignCategory(deps.ownerId(), contactIds, categoryId),
      undo,
      () => '批量归类失败，已撤销',
    );
    if (ok) showToast(`已归类 ${contactIds.length} 人`);
  }

  async function logContact(contactId: string) {
    const source = deps.source();
    if (!source) return;
    const contact = findContact(deps.contacts.get(), contactId);
    if (!contact) return;
    const fields = { last_contact_at: now(), interaction_count: (contact.interaction_count ?? 0) + 1 };
    const undo = changeOneContact(deps, contactId, fields);
    const ok = await store(
      'logContact',
      () => source.updateContact(deps.ownerId(), contactId, { ...fields }),
      undo,
      () => '记录失败，已撤销',
    );
    if (ok) showToast('已记录一次联系');
  }

  async function createContact(draft: ContactDraft) {
    const source = deps.source();
    if (!source) return;
    const ownerId = deps.ownerId();
    const stamp = now();
    const record = buildNewContact(draft, ownerId, newId(), stamp);
    deps.contacts.update((list) => [record, ...list]);
    const undo = () => deps.contacts.update((list) => list.filter((c) => c.id !== record.id));
    const ok = await store(
      'createContact',
      () =>
        source.createContact(ownerId, {
          id: record.id,
          name: draft.name,
          company: draft.company ?? '',
          role: draft.role ?? '',
          phone: draft.phone ?? '',
        }),
      undo,
      (error) => '创建失败：' + errorMessage(error),
    );
    if (!ok) return;
    showToast(`已创建「${draft.name}」`);
    const shown = findContact(deps.contacts.get(), record.id) ?? record;
    deps.selected.update(() => ({ ...shown }));
  }

  async function updateContact(contactId: string, fields: ContactPatch) {
    const source = deps.source();
    if (!source) return;
    const undo = changeOneContact(deps, contactId, { ...fields });
    const ok = await store(
      'updateContact',
      () => source.updateContact(deps.ownerId(), contactId, fields),
      undo,
      () => '保存失败，已撤销',
    );
    if (ok) showToast('已保存');
  }

  async function setReminder(contactId: string, setting: ReminderSetting) {
    const source = deps.source();
    if (!source) return;
    const entry: ReminderSetting = { frequency_days: setting.frequency_days, enabled: setting.enabled };
    const previous = deps.reminders.get()[contactId];
    deps.reminders.update((map) => ({ ...map, [contactId]: entry }));
    const undo = () =>
      deps.reminders.update((map) => {
        if (map[contactId] !== entry) return map;
        const next = { ...map };
        if (previous) next[contactId] = previous;
        else delete next[contactId];
        return next;
      });
    const ok = await store(
      'setReminder',
      () => source.setReminder(deps.ownerId(), contactId, entry),
      undo,
      () => '提醒保存失败',
    );
    if (ok) showToast(entry.enabled ? `已设为每 ${entry.frequency_days} 天提醒` : '已关闭提醒');
  }

  async function createCategory(name: string, color: string): Promise<Category | null> {
    const source = deps.source();
    if (!source) return null;
    const ownerId = deps.ownerId();
    const stamp = now();
    const category: Category = {
      id: newId(),
      user_id: ownerId,
      name,
      color,
      sort: nextCategorySort(deps.categories.get()),
      preset_key: '',
      created_at: stamp,
      updated_at: stamp,
      deleted_at: null,
    };
    deps.categories.update((list) => [...list, category]);
    const ok = await store(
      'createCategory',
      () => source.createCategory(ownerId, { id: category.id, name, color, sort: category.sort }),
      () => deps.categories.update((list) => list.filter((c) => c.id !== category.id)),
      () => '新建分类失败',
    );
    if (!ok) return null;
    showToast(`已新建分类「${name}」`);
    return category;
  }

  async function updateCategory(categoryId: string, fields: CategoryPatch) {
    const source = deps.source();
    if (!source) return;
    const noted = new Map<string, Partial<Category>>();
    deps.categories.update((list) =>
      list.map((c) => {
        if (c.id !== categoryId) return c;
        noted.set(c.id, pick(c, Object.keys(fields) as (keyof Category)[]));
        return { ...c, ...fields };
      }),
    );
    const undo = () =>
      deps.categories.update((list) =>
        list.map((c) => {
          const before = noted.get(c.id);
          return before ? revertFields(c, before, fields as Partial<Category>) : c;
        }),
      );
    await store('updateCategory', () => source.updateCategory(deps.ownerId(), categoryId, fields), undo, () => '修改失败，已撤销');
  }

  async function deleteCategory(categoryId: string) {
    const source = deps.source();
    if (!source) return;
    let removed: { category: Category; index: number } | null = null;
    deps.categories.update((list) => {
      const index = list.findIndex((c) => c.id === categoryId);
      if (index < 0) return list;
      removed = { category: list[index], index };
      return list.filter((c) => c.id !== categoryId);
    });
    const undoContacts = changeContacts(deps, (c) => (c.category_id === categoryId ? { category_id: null } : null));
    const undo = () => {
      const noted = removed as { category: Category; index: number } | null;
      if (noted) {
        deps.categories.update((list) => {
          if (list.some((c) => c.id === categoryId)) return list;
          const next = [...list];
          next.splice(Math.min(noted.index, next.length), 0, noted.category);
          return next;
        });
      }
      undoContacts();
    };
    const ok = await store('deleteCategory', () => source.deleteCategory(deps.ownerId(), categoryId), undo, () => '删除失败，已撤销');
    if (ok) showToast('已删除分类');
  }

  return {
    assignCategory,
    assignCategoryBulk,
    logContact,
    createContact,
    updateContact,
    setReminder,
    createCategory,
    updateCategory,
    deleteCategory,
  };
}
