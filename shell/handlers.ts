// The nine change handlers through which every edit of contacts, categories and
// reminders passes. Each one is an optimistic edit (`applyOptimistic`): its change is
// shown at once, then stored; a refusal reverts only what that handler changed (fields
// that a later edit has overwritten in the meantime are left alone) and is reported in red.
import {
  blankContact,
  type Category,
  type CategoryPatch,
  type Contact,
  type ContactPatch,
  type DataSource,
  type ReminderSetting,
  newId,
  now,
} from '../data/records';
import { errorText } from '../data/errorText';
import { changeContacts, changeOneContact } from './contactChanges';
import { findContact } from './contactIndex';
import { applyOptimistic } from './optimistic';
import { addRecord, changeRecords, removeRecord, setEntry } from './recordChanges';
import type { ShellCells } from './useShellData';
import type { ShowToast } from './useToast';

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

export function buildNewCategory(
  name: string,
  color: string,
  ownerId: string,
  id: string,
  sort: number,
  stamp: string,
): Category {
  return {
    id,
    user_id: ownerId,
    name,
    color,
    sort,
    preset_key: '',
    created_at: stamp,
    updated_at: stamp,
    deleted_at: null,
  };
}

export function createChangeHandlers(deps: HandlerDeps): ChangeHandlers {
  const { showToast } = deps;
  const fixed = (text: string) => () => text;

  async function assignCategory(contactId: string, categoryId: string | null) {
    const source = deps.source();
    if (!source) return;
    await applyOptimistic(
      {
        tag: 'assignCategory',
        apply: () => changeOneContact(deps, contactId, { category_id: categoryId }),
        store: () => source.updateContact(deps.ownerId(), contactId, { category_id: categoryId }),
        successText: categoryId ? '已归类' : '已取消分类',
        failureText: fixed('归类失败，已撤销'),
      },
      showToast,
    );
  }

  async function assignCategoryBulk(contactIds: string[], categoryId: string | null) {
    const source = deps.source();
    if (!source || contactIds.length === 0) return;
    const ids = new Set(contactIds);
    await applyOptimistic(
      {
        tag: 'assignCategoryBulk',
        apply: () => changeContacts(deps, (c) => (ids.has(c.id) ? { category_id: categoryId } : null)),
        store: () => source.bulkAssignCategory(deps.ownerId(), contactIds, categoryId),
        successText: `已归类 ${contactIds.length} 人`,
        failureText: fixed('批量归类失败，已撤销'),
      },
      showToast,
    );
  }

  async function logContact(contactId: string) {
    const source = deps.source();
    if (!source) return;
    const contact = findContact(deps.contacts.get(), contactId);
    if (!contact) return;
    const fields = { last_contact_at: now(), interaction_count: (contact.interaction_count ?? 0) + 1 };
    await applyOptimistic(
      {
        tag: 'logContact',
        apply: () => changeOneContact(deps, contactId, fields),
        store: () => source.updateContact(deps.ownerId(), contactId, { ...fields }),
        successText: '已记录一次联系',
        failureText: fixed('记录失败，已撤销'),
      },
      showToast,
    );
  }

  async function createContact(draft: ContactDraft) {
    const source = deps.source();
    if (!source) return;
    const ownerId = deps.ownerId();
    const record = buildNewContact(draft, ownerId, newId(), now());
    const kept = await applyOptimistic(
      {
        tag: 'createContact',
        apply: () => addRecord(deps.contacts, record, 'first'),
        store: () =>
          source.createContact(ownerId, {
            id: record.id,
            name: draft.name,
            company: draft.company ?? '',
            role: draft.role ?? '',
            phone: draft.phone ?? '',
          }),
        successText: `已创建「${draft.name}」`,
        failureText: (error) => '创建失败：' + errorText(error),
      },
      showToast,
    );
    if (!kept) return;
    const shown = findContact(deps.contacts.get(), record.id) ?? record;
    deps.selected.update(() => ({ ...shown }));
  }

  async function updateContact(contactId: string, fields: ContactPatch) {
    const source = deps.source();
    if (!source) return;
    await applyOptimistic(
      {
        tag: 'updateContact',
        apply: () => changeOneContact(deps, contactId, { ...fields }),
        store: () => source.updateContact(deps.ownerId(), contactId, fields),
        successText: '已保存',
        failureText: fixed('保存失败，已撤销'),
      },
      showToast,
    );
  }

  async function setReminder(contactId: string, setting: ReminderSetting) {
    const source = deps.source();
    if (!source) return;
    const entry: ReminderSetting = { frequency_days: setting.frequency_days, enabled: setting.enabled };
    await applyOptimistic(
      {
        tag: 'setReminder',
        apply: () => setEntry(deps.reminders, contactId, entry),
        store: () => source.setReminder(deps.ownerId(), contactId, entry),
        successText: entry.enabled ? `已设为每 ${entry.frequency_days} 天提醒` : '已关闭提醒',
        failureText: fixed('提醒保存失败'),
      },
      showToast,
    );
  }

  async function createCategory(name: string, color: string): Promise<Category | null> {
    const source = deps.source();
    if (!source) return null;
    const ownerId = deps.ownerId();
    const category = buildNewCategory(name, color, ownerId, newId(), nextCategorySort(deps.categories.get()), now());
    const kept = await applyOptimistic(
      {
        tag: 'createCategory',
        apply: () => addRecord(deps.categories, category, 'last'),
        store: () => source.createCategory(ownerId, { id: category.id, name, color, sort: category.sort }),
        successText: `已新建分类「${name}」`,
        failureText: fixed('新建分类失败'),
      },
      showToast,
    );
    return kept ? category : null;
  }

  async function updateCategory(categoryId: string, fields: CategoryPatch) {
    const source = deps.source();
    if (!source) return;
    await applyOptimistic(
      {
        tag: 'updateCategory',
        apply: () => changeRecords(deps.categories, (c) => (c.id === categoryId ? fields : null)),
        store: () => source.updateCategory(deps.ownerId(), categoryId, fields),
        failureText: fixed('修改失败，已撤销'),
      },
      showToast,
    );
  }

  async function deleteCategory(categoryId: string) {
    const source = deps.source();
    if (!source) return;
    await applyOptimistic(
      {
        tag: 'deleteCategory',
        apply: () => {
          const undoCategories = removeRecord(deps.categories, categoryId);
          const undoContacts = changeContacts(deps, (c) =>
            c.category_id === categoryId ? { category_id: null } : null,
          );
          return () => {
            undoCategories();
            undoContacts();
          };
        },
        store: () => source.deleteCategory(deps.ownerId(), categoryId),
        successText: '已删除分类',
        failureText: fixed('删除失败，已撤销'),
      },
      showToast,
    );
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
