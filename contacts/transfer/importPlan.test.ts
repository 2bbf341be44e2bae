import { describe, expect, it } from 'vitest';
import type { Contact } from '../../data/records';
import { category as makeCategory, contact as makeContact } from '../../test/fixtures';
import { emptyDraft, type ImportedContact } from './draft';
import { DuplicatePairCounter, findDuplicatePairs } from './duplicates';
import { buildImport, mergeDraftInto, previewImport, type DuplicateChoice } from './importPlan';

function draft(fields: Partial<ImportedContact>, where = '第 1 张名片'): ImportedContact {
  return { ...emptyDraft(where), ...fields };
}

let n = 0;
const ctx = (extra: Partial<Parameters<typeof buildImport>[2]> = {}) => ({
  owner: 'me',
  categories: [],
  reminders: {},
  newId: () => `new-${++n}`,
  stamp: '2026-12-15T00:00:00.000Z',
  ...extra,
});

describe('findDuplicatePairs', () => {
  it.each<[string, Partial<Contact>, Partial<Contact>, string[] | null]>([
    [
      'the same mobile with and without +86 and blanks',
      { phone: '+86 138-0013-8000' },
      { phone: '13800138000' },
      ['phone'],
    ],
    ['full-width digits', { phone: '１３８００１３８０００' }, { phone: '13800138000' }, ['phone']],
    ['e-mail in another case, full-width @', { email: 'Ming@Example.com' }, { email: 'ming＠example.com' }, ['email']],
    [
      'a Chinese name with a blank inside, same company',
      { name: '王 小明', company: '星河' },
      { name: '王小明', company: '星河 ' },
      ['name'],
    ],
    [
      'a Latin name in another case',
      { name: 'Anna  Berg', company: 'Nordic' },
      { name: 'anna berg', company: 'NORDIC' },
      ['name'],
    ],
    [
      'the same name at different companies',
      { name: '王小明', company: '星河' },
      { name: '王小明', company: '银河' },
      null,
    ],
    ['short numbers (extensions) do not count', { name: '甲', phone: '801' }, { name: '乙', phone: '801' }, null],
    [
      'phone and e-mail both',
      { name: '甲', phone: '139 0000 0000', email: 'a@b.cn' },
      { name: '乙', phone: '13900000000', email: 'A@b.cn' },
      ['phone', 'email'],
    ],
  ])('%s', (_t, a, b, reasons) => {
    const pairs = findDuplicatePairs([
      makeContact({ id: 'a', name: 'A', ...a }),
      makeContact({ id: 'b', name: 'B', ...b }),
    ]);
    expect(pairs.length ? pairs[0].reasons : null).toEqual(reasons);
  });

  it('puts the contact that was there first on the left, whatever the list order', () => {
    const older = makeContact({ id: 'old', phone: '13800138000', created_at: '2025-01-01T00:00:00.000Z' });
    const newer = makeContact({ id: 'new', phone: '13800138000', created_at: '2026-01-01T00:00:00.000Z' });
    expect(findDuplicatePairs([newer, older]).map((p) => `${p.a.id}-${p.b.id}`)).toEqual(['old-new']);
  });

  it('lists a group of three as two pairs with the first, each once', () => {
    const list = ['a', 'b', 'c'].map((id) => makeContact({ id, phone: '13800138000', email: 'x@y.cn' }));
    expect(findDuplicatePairs(list).map((p) => `${p.a.id}-${p.b.id}`)).toEqual(['a-b', 'a-c']);
  });

  it('counts the pairs it would list without building them', () => {
    // Shared phones, e-mails and names, with a record that pairs with two earlier holders.
    const list = Array.from({ length: 40 }, (_, i) =>
      makeContact({
        id: `c${i}`,
        name: `名${i % 7}`,
        company: i % 2 ? '星河' : '',
        phone: i % 5 === 0 ? '13800138000' : '',
        email: i % 3 === 0 ? `p${i % 4}@x.cn` : '',
      }),
    );
    const listed = findDuplicatePairs(list).length;
    expect(listed).toBeGreaterThan(20);
    const counter = new DuplicatePairCounter();
    for (const c of list) counter.add(c);
    expect(counter.count).toBe(listed);
  });
});

describe('previewImport and buildImport', () => {
  const existing = [
    makeContact({ id: 'old', name: '王小明', phone: '13800138000', notes: '老朋友', interaction_count: 3 }),
  ];
  const parsed = {
    contacts: [
      draft({
        name: '王小明',
        phone: '+86 138 0013 8000',
        email: 'ming@x.cn',
        notes: '新备注',
        categories: ['客户'],
        reminderDays: 30,
      }),
      draft({ name: '李四', phone: '13900000000', categories: ['客户'] }, '第 2 张名片'),
      draft({ name: '李 四', email: 'li@x.cn', company: '', categories: ['朋友'] }, '第 3 张名片'),
      draft({ name: '赵五', categories: ['VIP'] }, '第 4 张名片'),
    ],
    skipped: [{ where: '第 5 张名片', reason: '没有姓名、公司、电话或邮箱' }],
  };
  const categories = [makeCategory({ id: 'vip', name: 'vip' })];

  it('counts new contacts, likely duplicates (present or earlier in the file) and categories to create', () => {
    const p = previewImport(parsed, existing, categories);
    expect(p.fresh.map((d) => d.name)).toEqual(['李四', '赵五']);
    expect(p.duplicates.map((d) => [d.draft.where, d.match.kind, d.reason])).toEqual([
      ['第 1 张名片', 'existing', 'phone'],
      ['第 3 张名片', 'file', 'name'],
    ]);
    expect(p.newCategoryNames).toEqual(['客户', '朋友']);
    expect(p.skipped).toHaveLength(1);
  });

  it.each<[DuplicateChoice, string[], number]>([
    ['skip', ['李四', '赵五'], 0],
    ['add', ['李四', '赵五', '王小明', '李 四'], 0],
    ['merge', ['李四', '赵五'], 1],
  ])('with the choice %s adds %j and merges %i', (choice, added, merged) => {
    const out = buildImport(previewImport(parsed, existing, categories), choice, ctx({ categories }));
    expect(out.added.map((c) => c.name)).toEqual(added);
    expect(out.merged).toHaveLength(merged);
    expect(out.batch.contacts).toBe(out.added);
    expect(out.added.every((c) => c.user_id === 'me' && c.deleted_at === null)).toBe(true);
    // An existing category is found whatever its case; "客户" is created once.
    expect(out.added.find((c) => c.name === '赵五')?.category_id).toBe('vip');
    expect(out.newCategories.map((c) => c.name).filter((x) => x === '客户')).toHaveLength(1);
  });

  it('merging fills empty fields, keeps both notes, and leaves filled fields alone', () => {
    const out = buildImport(previewImport(parsed, existing, categories), 'merge', ctx({ categories }));
    const m = out.merged[0];
    expect(m).toMatchObject({
      id: 'old',
      name: '王小明',
      phone: '13800138000',
      email: 'ming@x.cn',
      interaction_count: 3,
    });
    // The matching number written another way is the same number, not a second one.
    expect(m.notes).toBe('老朋友\n新备注');
    expect(m.category_id).toBe(out.newCategories.find((c) => c.name === '客户')?.id);
    expect(out.batch.reminders).toContainEqual({ contact_id: 'old', frequency_days: 30, enabled: 1 });
    // The in-file repeat of 李四 gave its e-mail to the first one.
    expect(out.added.find((c) => c.name === '李四')?.email).toBe('li@x.cn');
  });
});

describe('mergeDraftInto', () => {
  it('keeps a second number and address in the notes instead of dropping them', () => {
    const into = { ...draft({ name: '甲', phone: '13800138000', email: 'a@x.cn' }) };
    mergeDraftInto(into, draft({ name: '甲', phone: '13900000000', email: 'A@X.cn', city: '杭州' }));
    expect(into).toMatchObject({ phone: '13800138000', city: '杭州', notes: '其他电话：13900000000' });
  });
});

describe('a card with several labels', () => {
  const categories = [makeCategory({ id: 'vip', name: 'vip' })];

  it('keeps the further labels of a card in its notes: the first is the category, none is dropped', () => {
    const labelled = {
      contacts: [
        draft({ name: '周一', notes: '球友', categories: ['客户', '老同学'] }),
        draft({ name: '吴二', categories: ['VIP', '老同学', 'vip'] }, '第 2 张名片'),
        draft({ name: '周一', phone: '13700000000', categories: ['朋友'] }, '第 3 张名片'),
      ],
      skipped: [],
    };
    const p = previewImport(labelled, [], categories);
    // Only a first label can become a category.
    expect(p.newCategoryNames).toEqual(['客户', '朋友']);
    const out = buildImport(p, 'merge', ctx({ categories }));
    const zhou = out.added.find((c) => c.name === '周一');
    expect(zhou?.category_id).toBe(out.newCategories[0].id);
    expect(zhou?.notes).toBe('球友\n其他分类：老同学、朋友');
    const wu = out.added.find((c) => c.name === '吴二');
    expect(wu?.category_id).toBe('vip');
    expect(wu?.notes).toBe('其他分类：老同学');
  });
});
