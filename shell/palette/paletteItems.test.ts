import { describe, expect, it } from 'vitest';
import {
  buildPaletteItems,
  MAX_CONTACT_ITEMS,
  type PaletteCommand,
  type PaletteContact,
  type PaletteItem,
} from './paletteItems';

const noop = () => {};
const commands: PaletteCommand[] = [
  { id: 'graph', label: '前往 图谱', hint: '视图', run: noop },
  { id: 'contacts', label: '前往 人脉', hint: '视图', run: noop },
  { id: 'insights', label: '前往 洞察', hint: '视图', run: noop },
  { id: 'refresh', label: '刷新数据', run: noop },
  { id: 'managecats', label: '管理分类', run: noop },
];

const person = (id: string, name: string, company: string | null, strength: number): PaletteContact => ({
  id,
  name,
  company,
  strength,
  category_id: null,
});

const contacts = [
  person('a', '王小明', 'Acme Labs', 40),
  person('b', 'Alice Chen', null, 90),
  person('c', '李雷', '图谱科技', 60),
  person('d', 'Bob', 'acme', 40),
  person('e', null as unknown as string, 'Nameless Acme', 10),
];

const describeItems = (items: PaletteItem<PaletteContact>[]) =>
  items.map((i) => (i.kind === 'cmd' ? `cmd:${i.command.id}` : `contact:${i.contact.id}`));

describe('buildPaletteItems', () => {
  it.each([
    [
      'empty query lists every command, no contacts',
      '',
      ['cmd:graph', 'cmd:contacts', 'cmd:insights', 'cmd:refresh', 'cmd:managecats'],
    ],
    [
      'blank query counts as empty',
      '   ',
      ['cmd:graph', 'cmd:contacts', 'cmd:insights', 'cmd:refresh', 'cmd:managecats'],
    ],
    ['label match, contacts first', '图谱', ['contact:c', 'cmd:graph']],
    ['ids and hints are not searched', 'graph', []],
    ['hints are not searched', '视图', []],
    ['company, case-insensitive, strongest first, ties keep order', 'ACME', ['contact:a', 'contact:d', 'contact:e']],
    ['surrounding blanks ignored', '  alice ', ['contact:b']],
    ['inner blanks kept', 'alicechen', []],
    ['missing company and name count as empty', 'nameless', ['contact:e']],
    ['shared word matches several commands', '前往', ['cmd:graph', 'cmd:contacts', 'cmd:insights']],
  ])('%s', (_case, query, expected) => {
    expect(describeItems(buildPaletteItems(query, commands, contacts))).toEqual(expected);
  });

  it('shows only the strongest seven of many matching contacts, then the matching commands', () => {
    const many = Array.from({ length: 12 }, (_, i) => person(`p${i}`, `数据 ${i}`, null, i * 5));
    const items = describeItems(buildPaletteItems('数据', commands, many));
    expect(MAX_CONTACT_ITEMS).toBe(7);
    expect(items).toEqual([
      'contact:p11',
      'contact:p10',
      'contact:p9',
      'contact:p8',
      'contact:p7',
      'contact:p6',
      'contact:p5',
      'cmd:refresh',
    ]);
  });

  it("leaves the caller's contact list in its order", () => {
    const list = [person('x', 'ann', null, 1), person('y', 'anna', null, 2)];
    buildPaletteItems('ann', commands, list);
    expect(list.map((c) => c.id)).toEqual(['x', 'y']);
  });
});

describe('finding the due contacts', () => {
  const due = [contacts[2], contacts[0]]; // most overdue first, as the due rule hands them over
  it.each([
    ['due', ['contact:c', 'contact:a']],
    ['DU', ['contact:c', 'contact:a']],
    ['该联系', ['contact:c', 'contact:a']],
    ['到期', ['contact:c', 'contact:a']],
    // One character is too little to mean "due": names are searched as usual.
    ['b', ['contact:a', 'contact:d']],
    ['acme', ['contact:a', 'contact:d', 'contact:e']],
  ])('%s', (query, expected) => {
    expect(describeItems(buildPaletteItems(query, commands, contacts, due))).toEqual(expected);
  });

  it('lists nobody for a due query when nobody is due', () => {
    expect(describeItems(buildPaletteItems('due', commands, contacts, []))).toEqual([]);
  });
});
