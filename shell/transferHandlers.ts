// Change handlers for imports and merges. Same scheme as the others: the change shows at
// once, the data source stores it in one batch, and a refusal takes back exactly what this
// change added or replaced, with a red toast.
import type { RecordBatch } from '../data/recordBatch';
import type { Category, Contact, ReminderMap } from '../data/records';
import { isReadOnlyStoreError } from '../data/readOnlyStore';
import { errorText } from '../data/errorText';
import type { HandlerDeps } from './handlers';

export interface ImportChange {
  batch: RecordBatch;
  added: Contact[];
  merged: Contact[];
  newCategories: Category[];
}

export interface MergeChange {
  batch: RecordBatch;
  merged: Contact;
  dropId: string;
}

export interface TransferHandlers {
  /** Resolves to whether the import was stored. */
  importContacts(change: ImportChange): Promise<boolean>;
  mergeContacts(change: MergeChange): Promise<boolean>;
}

function withReminders(map: ReminderMap, batch: RecordBatch): ReminderMap {
  const next = { ...map };
  for (const id of batch.reminderDeletions) delete next[id];
  for (const r of batch.reminders) next[r.contact_id] = { frequency_days: r.frequency_days, enabled: r.enabled };
  return next;
}

export function createTransferHandlers(deps: HandlerDeps): TransferHandlers {
  async function store(tag: string, batch: RecordBatch, undo: () => void, failure: (e: unknown) => string) {
    const source = deps.source();
    try {
      if (!source?.writeBatch) throw new Error('当前数据源不支持批量写入');
      performance.mark(`${tag}:write`);
      await source.writeBatch(deps.ownerId(), batch);
      performance.mark(`${tag}:written`);
      return true;
    } catch (error) {
      console.warn(`[${tag}]`, error);
      undo();
      deps.showToast(isReadOnlyStoreError(error) ? error.message : failure(error), 'err');
      return false;
    }
  }

  /** Puts back the reminder entries this batch touched, as they were before it. */
  function reminderUndo(batch: RecordBatch): () => void {
    const before = deps.reminders.get();
    const touched = [...batch.reminderDeletions, ...batch.reminders.map((r) => r.contact_id)];
    return () =>
      deps.reminders.update((map) => {
        const next = { ...map };
        for (const id of touched) {
          if (before[id]) next[id] = before[id];
          else delete next[id];
        }
        return next;
      });
  }

  async function importContacts({ batch, added, merged, newCategories }: ImportChange) {
    if (!deps.source()) return false;
    const mergedIds = new Set(merged.map((m) => m.id));
    const previous = new Map(
      deps.contacts
        .get()
        .filter((c) => mergedIds.has(c.id))
        .map((c) => [c.id, c]),
    );
    const addedIds = new Set(added.map((c) => c.id));
    const categoryIds = new Set(newCategories.map((c) => c.id));
    const undoReminders = reminderUndo(batch);
    const mergedById = new Map(merged.map((m) => [m.id, m]));
    deps.contacts.update((list) => [...added, ...list.map((c) => mergedById.get(c.id) ?? c)]);
    deps.categories.update((list) => [...list, ...newCategories]);
    deps.reminders.update((map) => withReminders(map, batch));
    const ok = await store(
      'importContacts',
      batch,
      () => {
        deps.contacts.update((list) => list.filter((c) => !addedIds.has(c.id)).map((c) => previous.get(c.id) ?? c));
        deps.categories.update((list) => list.filter((c) => !categoryIds.has(c.id)));
        undoReminders();
      },
      (e) => `导入失败，未写入任何联系人：${errorText(e)}`,
    );
    if (ok) {
      deps.showToast(
        merged.length ? `已导入 ${added.length} 位联系人，合并 ${merged.length} 位` : `已导入 ${added.length} 位联系人`,
      );
    }
    return ok;
  }

  async function mergeContacts({ batch, merged, dropId }: MergeChange) {
    if (!deps.source()) return false;
    const list = deps.contacts.get();
    const before = list.find((c) => c.id === merged.id);
    const dropped = list.find((c) => c.id === dropId);
    const dropIndex = list.findIndex((c) => c.id === dropId);
    const selectedBefore = deps.selected.get();
    const undoReminders = reminderUndo(batch);
    deps.contacts.update((l) => l.filter((c) => c.id !== dropId).map((c) => (c.id === merged.id ? merged : c)));
    deps.reminders.update((map) => withReminders(map, batch));
    deps.selected.update((s) => (s?.id === dropId ? null : s?.id === merged.id ? { ...merged } : s));
    const ok = await store(
      'mergeContacts',
      batch,
      () => {
        deps.contacts.update((l) => {
          const back = l.map((c) => (c.id === merged.id && before ? before : c));
          if (dropped && !back.some((c) => c.id === dropId)) back.splice(Math.min(dropIndex, back.length), 0, dropped);
          return back;
        });
        undoReminders();
        if (selectedBefore && (selectedBefore.id === dropId || selectedBefore.id === merged.id))
          deps.selected.update(() => selectedBefore);
      },
      () => '合并失败，已撤销',
    );
    if (ok) deps.showToast(`已合并「${merged.name}」`);
    return ok;
  }

  return { importContacts, mergeContacts };
}
