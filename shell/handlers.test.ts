import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Category, Contact, ReminderMap } from '../data/records';
import { createChangeHandlers } from './handlers';
import type { Cell } from './useShellData';
import type { ToastType } from './useToast';
import { category, contact } from '../test/fixtures';
import { fakeSource, type FakeSource } from './test-support/fakeDataSource';

function cell<T>(value: T): Cell<T> {
  let current = value;
  return {
    get: () => current,
    update: (change) => {
      current = change(current);
    },
  };
}

function setup(
  opts: { contacts?: Contact[]; categories?: Category[]; reminders?: ReminderMap; selectedId?: string } = {},
) {
  const source = fakeSource();
  const contacts = cell(opts.contacts ?? []);
  const selectedContact = contacts.get().find((c) => c.id === opts.selectedId);
  const state = {
    contacts,
    categories: cell(opts.categories ?? []),
    reminders: cell(opts.reminders ?? {}),
    selected: cell<Contact | null>(selectedContact ? { ...selectedContact } : null),
  };
  const toasts: [string, ToastType | undefined][] = [];
  let current: FakeSource | null = source;
  const handlers = createChangeHandlers({
    ...state,
    source: () => current,
    ownerId: () => 'owner-1',
    showToast: (msg, type) => toasts.push([msg, type]),
  });
  return {
    source,
    state,
    toasts,
    handlers,
    detach: () => {
      current = null;
    },
  };
}

const byId = (list: Contact[], id: string) => list.find((c) => c.id === id)!;

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe('logContact', () => {
  const fixture = () =>
    setup({
      contacts: [contact({ id: 'a', interaction_count: 4, strength: 63 }), contact({ id: 'b' })],
      selectedId: 'a',
    });

  it('adds one interaction and stamps now in the list and the open panel, sending only those two fields', async () => {
    const { source, state, toasts, handlers } = fixture();
    const pending = handlers.logContact('a');
    for (const shown of [byId(state.contacts.get(), 'a'), state.selected.get()!]) {
      expect(shown.interaction_count).toBe(5);
      expect(shown.strength).toBe(63);
      expect(Date.now() - Date.parse(shown.last_contact_at!)).toBeLessThan(60_000);
    }
    await pending;
    const [owner, id, patch] = source.callsOf('updateContact')[0];
    expect([owner, id]).toEqual(['owner-1', 'a']);
    expect(Object.keys(patch as object).sort()).toEqual(['interaction_count', 'last_contact_at']);
    expect(patch).toMatchObject({ interaction_count: 5 });
    expect(toasts).toEqual([['已记录一次联系', undefined]]);
  });

  it('restores the count in the list and the panel when the store refuses', async () => {
    const { source, state, toasts, handlers } = fixture();
    source.failing.set('updateContact', 'disk full');
    await handlers.logContact('a');
    expect(byId(state.contacts.get(), 'a')).toMatchObject({ interaction_count: 4, last_contact_at: null });
    expect(state.selected.get()).toMatchObject({ interaction_count: 4, last_contact_at: null });
    expect(toasts).toEqual([['记录失败，已撤销', 'err']]);
    expect(console.warn).toHaveBeenCalledWith('[logContact]', expect.any(Error));
  });

  it('does nothing for an unknown contact or without a data source', async () => {
    const { source, toasts, handlers, detach } = fixture();
    await handlers.logContact('nobody');
    detach();
    await handlers.logContact('a');
    expect(source.calls).toEqual([]);
    expect(toasts).toEqual([]);
  });
});

describe('category assignment', () => {
  it.each([
    ['cat-1', '已归类'],
    [null, '已取消分类'],
  ])('assignCategory(%s) confirms with %s', async (categoryId, text) => {
    const { state, toasts, handlers } = setup({
      contacts: [contact({ id: 'a', category_id: 'old' })],
      selectedId: 'a',
    });
    await handlers.assignCategory('a', categoryId);
    expect(byId(state.contacts.get(), 'a').category_id).toBe(categoryId);
    expect(state.selected.get()!.category_id).toBe(categoryId);
    expect(toasts).toEqual([[text, undefined]]);
  });

  it('bulk assignment changes every listed contact and the panel, and undoes all of them on refusal', async () => {
    const contacts = ['a', 'b', 'c', 'd'].map((id) => contact({ id }));
    const { source, state, toasts, handlers } = setup({ contacts, selectedId: 'b' });
    await handlers.assignCategoryBulk(['a', 'b', 'c'], 'k');
    expect(state.contacts.get().map((c) => c.category_id)).toEqual(['k', 'k', 'k', null]);
    expect(state.selected.get()!.category_id).toBe('k');
    expect(toasts.pop()).toEqual(['已归类 3 人', undefined]);

    source.failing.set('bulkAssignCategory', 'nope');
    await handlers.assignCategoryBulk(['c', 'd'], 'z');
    expect(state.contacts.get().map((c) => c.category_id)).toEqual(['k', 'k', 'k', null]);
    expect(toasts.pop()).toEqual(['批量归类失败，已撤销', 'err']);
  });

  it('bulk assignment with no ids makes no call and no toast', async () => {
    const { source, toasts, handlers } = setup({ contacts: [contact({ id: 'a' })] });
    await handlers.assignCategoryBulk([], 'k');
    expect(source.calls).toEqual([]);
    expect(toasts).toEqual([]);
  });

  it('a refused change keeps a later change to the same contact', async () => {
    const { source, state, handlers } = setup({ contacts: [contact({ id: 'a', city: 'Old' })] });
    let refuse!: (e: Error) => void;
    (source.updateContact as ReturnType<typeof vi.fn>).mockImplementationOnce(
      () =>
        new Promise<void>((_, reject) => {
          refuse = reject;
        }),
    );
    const first = handlers.assignCategory('a', 'k');
    await handlers.updateContact('a', { city: 'New' });
    refuse(new Error('offline'));
    await first;
    expect(byId(state.contacts.get(), 'a')).toMatchObject({ category_id: null, city: 'New' });
  });
});

describe('createContact', () => {
  it('puts the new record first with nulls for blank texts, sends empty texts, then opens it', async () => {
    const { source, state, toasts, handlers } = setup({ contacts: [contact({ id: 'old' })] });
    const pending = handlers.createContact({ name: '林晓', company: '', role: '', phone: '' });
    const created = state.contacts.get()[0];
    expect(created).toMatchObject({
      name: '林晓',
      user_id: 'owner-1',
      role: null,
      company: null,
      phone: null,
      strength: 50,
      interaction_count: 0,
      category_id: null,
      is_demo: 0,
      last_contact_at: null,
    });
    expect(created.created_at).toBe(created.updated_at);
    expect(state.selected.get()).toBeNull();
    await pending;
    expect(source.callsOf('createContact')[0]).toEqual([
      'owner-1',
      { id: created.id, name: '林晓', company: '', role: '', phone: '' },
    ]);
    expect(toasts).toEqual([['已创建「林晓」', undefined]]);
    expect(state.selected.get()).toEqual(created);
  });

  it('removes the record and reports the store message when refused', async () => {
    const { source, state, toasts, handlers } = setup({ contacts: [contact({ id: 'old' })] });
    source.failing.set('createContact', 'UNIQUE constraint failed');
    await handlers.createContact({ name: 'X' });
    expect(state.contacts.get().map((c) => c.id)).toEqual(['old']);
    expect(state.selected.get()).toBeNull();
    expect(toasts).toEqual([['创建失败：UNIQUE constraint failed', 'err']]);
  });
});

describe('updateContact and setReminder', () => {
  it('merges fields at once and restores them on refusal', async () => {
    const { source, state, toasts, handlers } = setup({
      contacts: [contact({ id: 'a', city: '上海' })],
      selectedId: 'a',
    });
    await handlers.updateContact('a', { city: '杭州', notes: 'x' });
    expect(state.selected.get()).toMatchObject({ city: '杭州', notes: 'x' });
    expect(toasts.pop()).toEqual(['已保存', undefined]);
    source.failing.set('updateContact', 'no');
    await handlers.updateContact('a', { city: null });
    expect(byId(state.contacts.get(), 'a').city).toBe('杭州');
    expect(state.selected.get()!.city).toBe('杭州');
    expect(toasts.pop()).toEqual(['保存失败，已撤销', 'err']);
  });

  it.each([
    [{ frequency_days: 60, enabled: 1 }, '已设为每 60 天提醒'],
    [{ frequency_days: 30, enabled: 0 }, '已关闭提醒'],
  ])('setReminder(%o) says %s', async (setting, text) => {
    const { state, toasts, handlers } = setup();
    await handlers.setReminder('a', setting);
    expect(state.reminders.get().a).toEqual(setting);
    expect(toasts).toEqual([[text, undefined]]);
  });

  it('a refused reminder brings back the previous entry, or none', async () => {
    const { source, state, toasts, handlers } = setup({ reminders: { a: { frequency_days: 14, enabled: 1 } } });
    source.failing.set('setReminder', 'no');
    await handlers.setReminder('a', { frequency_days: 90, enabled: 1 });
    await handlers.setReminder('b', { frequency_days: 7, enabled: 1 });
    expect(state.reminders.get()).toEqual({ a: { frequency_days: 14, enabled: 1 } });
    expect(toasts).toEqual([
      ['提醒保存失败', 'err'],
      ['提醒保存失败', 'err'],
    ]);
  });
});

describe('categories', () => {
  it.each([
    [[], 1],
    [[3, 7], 8],
  ])('createCategory after sorts %j gets sort %i and yields the new category', async (sorts, expected) => {
    const { source, state, toasts, handlers } = setup({
      categories: sorts.map((sort, i) => category({ id: `c${i}`, sort })),
    });
    const made = await handlers.createCategory('朋友', '#34c759');
    expect(made).toMatchObject({
      name: '朋友',
      color: '#34c759',
      sort: expected,
      preset_key: '',
      user_id: 'owner-1',
      deleted_at: null,
    });
    expect(state.categories.get().at(-1)).toEqual(made);
    expect(source.callsOf('createCategory')[0]).toEqual([
      'owner-1',
      { id: made!.id, name: '朋友', color: '#34c759', sort: expected },
    ]);
    expect(toasts).toEqual([['已新建分类「朋友」', undefined]]);
  });

  it('a refused createCategory removes it and yields none', async () => {
    const { source, state, toasts, handlers } = setup({ categories: [category({ id: 'k' })] });
    source.failing.set('createCategory', 'no');
    expect(await handlers.createCategory('x', '#000000')).toBeNull();
    expect(state.categories.get().map((c) => c.id)).toEqual(['k']);
    expect(toasts).toEqual([['新建分类失败', 'err']]);
  });

  it('updateCategory is silent on success and undone on refusal', async () => {
    const { source, state, toasts, handlers } = setup({ categories: [category({ id: 'k', name: 'A' })] });
    await handlers.updateCategory('k', { name: 'B' });
    expect(toasts).toEqual([]);
    source.failing.set('updateCategory', 'no');
    await handlers.updateCategory('k', { color: '#ff9500' });
    expect(state.categories.get()[0]).toMatchObject({ name: 'B', color: '#5856d6' });
    expect(toasts).toEqual([['修改失败，已撤销', 'err']]);
  });

  it('deleteCategory clears it from its contacts and the panel, and restores both lists on refusal', async () => {
    const contacts = ['a', 'b', 'c', 'd', 'e'].map((id) => contact({ id, category_id: id === 'e' ? 'other' : 'k' }));
    const categories = [category({ id: 'j' }), category({ id: 'k' }), category({ id: 'l' })];
    const { source, state, toasts, handlers } = setup({ contacts, categories, selectedId: 'a' });
    source.failing.set('deleteCategory', 'no');
    const pending = handlers.deleteCategory('k');
    expect(state.categories.get().map((c) => c.id)).toEqual(['j', 'l']);
    expect(state.contacts.get().map((c) => c.category_id)).toEqual([null, null, null, null, 'other']);
    expect(state.selected.get()!.category_id).toBeNull();
    await pending;
    expect(state.categories.get().map((c) => c.id)).toEqual(['j', 'k', 'l']);
    expect(state.contacts.get().map((c) => c.category_id)).toEqual(['k', 'k', 'k', 'k', 'other']);
    expect(state.selected.get()!.category_id).toBe('k');
    expect(toasts).toEqual([['删除失败，已撤销', 'err']]);

    source.failing.clear();
    await handlers.deleteCategory('k');
    expect(toasts.pop()).toEqual(['已删除分类', undefined]);
  });
});
