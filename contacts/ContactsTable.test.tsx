import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { ContactsTable } from './ContactsTable';
import { category, contact } from '../test/fixtures';

const categories = [category({ id: 'k1', name: '客户', color: '#34c759' })];
const catColor = { k1: '#34c759' };

const contacts = [
  contact({ id: 'a', name: 'Ann', company: 'abc ltd', strength: 80, category_id: 'k1' }),
  contact({ id: 'b', name: 'Bob', role: 'CTO', company: 'Acme', strength: 30, interaction_count: 7 }),
  contact({ id: 'c', name: 'Cai', industry: '金融', strength: 80 }),
];

function setup() {
  const handlers = { onSelect: vi.fn(), onAssign: vi.fn(), onAssignBulk: vi.fn(), onCreate: vi.fn() };
  const user = userEvent.setup();
  render(<ContactsTable contacts={contacts} categories={categories} catColor={catColor} {...handlers} />);
  return { user, ...handlers };
}

const rowOf = (name: string) => screen.getByText(name).closest('tr')!;
const names = () =>
  screen
    .getAllByRole('row')
    .slice(1)
    .map((row) => row.querySelector('.ct-name-text')?.textContent);
const search = () => screen.getByPlaceholderText('搜索姓名、公司、行业、城市、标签…');

describe('ContactsTable', () => {
  it('lists by strength with stable ties and narrows with the count line', async () => {
    const { user } = setup();
    expect(screen.getByText('共 3 位联系人')).toBeInTheDocument();
    expect(names()).toEqual(['Ann', 'Cai', 'Bob']);

    await user.type(search(), '  ABC ');
    expect(names()).toEqual(['Ann']);
    expect(screen.getByText('1 / 3 位')).toBeInTheDocument();

    await user.clear(search());
    await user.type(search(), 'nobody');
    expect(screen.getByText('没有匹配的联系人')).toBeInTheDocument();
    const heading = screen.getByRole('checkbox', { name: '全选' });
    expect(heading).toHaveAttribute('aria-checked', 'false');
    await user.click(heading);
    expect(screen.queryByRole('toolbar')).not.toBeInTheDocument();
  });

  it('shows role · company, dashes for empty columns, category colour on the avatar and strength colour on the bar', () => {
    setup();
    const bob = within(rowOf('Bob'));
    expect(bob.getByText('CTO · Acme')).toBeInTheDocument();
    expect(bob.getByText('—')).toBeInTheDocument();
    expect(bob.getByText('7')).toBeInTheDocument();

    const ann = rowOf('Ann');
    expect(ann.querySelector('.ct-avatar')).toHaveAttribute('data-color', '#34c759');
    expect(within(ann).getByTestId('strength-bar')).toHaveStyle({ background: '#e0504f', width: '80%' });
  });

  it('opens the panel from the row but never from the tick cell or the picker', async () => {
    const { user, onSelect, onAssign } = setup();
    await user.click(screen.getByText('Bob'));
    expect(onSelect).toHaveBeenCalledWith(contacts[1]);
    onSelect.mockClear();

    await user.click(screen.getByRole('checkbox', { name: '选择 Bob' }));
    await user.click(within(rowOf('Bob')).getByRole('button', { name: '＋ 归类' }));
    await user.click(screen.getByRole('menuitem', { name: '客户' }));
    expect(onAssign).toHaveBeenCalledWith('b', 'k1');
    expect(onSelect).not.toHaveBeenCalled();
  });

  it('heading box ticks exactly the visible rows, dropping hidden ones', async () => {
    const { user } = setup();
    await user.click(screen.getByRole('checkbox', { name: '选择 Bob' }));
    await user.type(search(), 'ann');
    await user.click(screen.getByRole('checkbox', { name: '全选' }));
    expect(screen.getByRole('toolbar')).toHaveTextContent('已选 1 人');
  });

  it('a ticked heading box empties the whole selection, hidden ids included', async () => {
    const { user } = setup();
    await user.click(screen.getByRole('checkbox', { name: '选择 Bob' }));
    await user.type(search(), 'ann');
    await user.click(screen.getByRole('checkbox', { name: '选择 Ann' }));
    const heading = screen.getByRole('checkbox', { name: '全选' });
    expect(heading).toHaveAttribute('aria-checked', 'true');
    expect(screen.getByRole('toolbar')).toHaveTextContent('已选 2 人');

    await user.click(heading);
    expect(screen.queryByRole('toolbar')).not.toBeInTheDocument();
    await user.clear(search());
    expect(screen.getByRole('checkbox', { name: '选择 Bob' })).toHaveAttribute('aria-checked', 'false');
  });

  it('assigns every ticked id, hidden ones included, then empties the selection', async () => {
    const { user, onAssignBulk } = setup();
    await user.click(screen.getByRole('checkbox', { name: '选择 Ann' }));
    await user.click(screen.getByRole('checkbox', { name: '选择 Bob' }));
    await user.type(search(), 'bob');
    const bar = screen.getByRole('toolbar');
    expect(bar).toHaveTextContent('已选 2 人');

    await user.click(within(bar).getByRole('button', { name: '＋ 归类' }));
    expect(screen.queryByText('✕ 取消分类')).not.toBeInTheDocument();
    await user.click(screen.getByRole('menuitem', { name: '客户' }));
    expect(onAssignBulk).toHaveBeenCalledWith(['a', 'b'], 'k1');
    expect(screen.queryByRole('toolbar')).not.toBeInTheDocument();
  });

  it('"取消" empties the selection without assigning', async () => {
    const { user, onAssignBulk } = setup();
    await user.click(screen.getByRole('checkbox', { name: '选择 Cai' }));
    await user.click(within(screen.getByRole('toolbar')).getByRole('button', { name: '取消' }));
    expect(screen.queryByRole('toolbar')).not.toBeInTheDocument();
    expect(onAssignBulk).not.toHaveBeenCalled();
  });

  describe('with thousands of contacts', () => {
    const many = Array.from({ length: 2000 }, (_, i) =>
      contact({
        id: `m${i}`,
        name: `联系人${i}`,
        company: i === 1999 ? 'Zeta Labs' : 'Acme',
        strength: 100 - (i % 100),
      }),
    );

    function setupMany() {
      const handlers = { onSelect: vi.fn(), onAssign: vi.fn(), onAssignBulk: vi.fn(), onCreate: vi.fn() };
      const user = userEvent.setup();
      render(<ContactsTable contacts={many} categories={categories} catColor={catColor} {...handlers} />);
      return { user, ...handlers };
    }

    it('mounts only a window of rows, yet counts, finds, ticks and opens any contact', async () => {
      const { user, onSelect, onAssign } = setupMany();
      expect(screen.getByText('共 2000 位联系人')).toBeInTheDocument();
      expect(screen.getAllByRole('row').length).toBeLessThan(100);

      await user.type(search(), 'zeta');
      expect(names()).toEqual(['联系人1999']);
      await user.click(screen.getByRole('checkbox', { name: '选择 联系人1999' }));
      expect(screen.getByRole('toolbar')).toHaveTextContent('已选 1 人');
      await user.click(within(rowOf('联系人1999')).getByRole('button', { name: '＋ 归类' }));
      await user.click(screen.getByRole('menuitem', { name: '客户' }));
      expect(onAssign).toHaveBeenCalledWith('m1999', 'k1');
      await user.click(screen.getByText('联系人1999'));
      expect(onSelect).toHaveBeenCalledWith(many[1999]);

      await user.clear(search());
      expect(screen.getAllByRole('row').length).toBeLessThan(100);
      await user.click(screen.getByRole('checkbox', { name: '全选' }));
      expect(screen.getByRole('toolbar')).toHaveTextContent('已选 2000 人');
    });
  });
});

describe('ContactsTable by keyboard', () => {
  it('reaches one row with Tab, walks rows with the arrows, opens with Enter and ticks with Space', async () => {
    const { user, onSelect } = setup();
    // One Tab stop for the rows: the first row until another is focused.
    expect(rowOf('Ann')).toHaveAttribute('tabindex', '0');
    expect(rowOf('Cai')).toHaveAttribute('tabindex', '-1');
    rowOf('Ann').focus();
    await user.keyboard('{ArrowDown}');
    expect(rowOf('Cai')).toHaveFocus();
    expect(rowOf('Cai')).toHaveAttribute('tabindex', '0');
    expect(rowOf('Ann')).toHaveAttribute('tabindex', '-1');
    await user.keyboard('{End}');
    expect(rowOf('Bob')).toHaveFocus();
    await user.keyboard('{Enter}');
    expect(onSelect).toHaveBeenCalledWith(contacts[1]);
    await user.keyboard(' ');
    expect(within(rowOf('Bob')).getByRole('checkbox')).toHaveAttribute('aria-checked', 'true');
    expect(screen.getByRole('toolbar', { name: '批量操作' })).toHaveTextContent('已选 1 人');
    expect(onSelect).toHaveBeenCalledTimes(1);
  });

  it('sorts by a heading and says which way', async () => {
    const { user } = setup();
    const heading = (name: string) => screen.getByRole('columnheader', { name: new RegExp(name) });
    expect(heading('强度')).toHaveAttribute('aria-sort', 'descending');
    expect(heading('姓名')).not.toHaveAttribute('aria-sort');
    await user.click(screen.getByRole('button', { name: /次数/ }));
    expect(heading('次数')).toHaveAttribute('aria-sort', 'descending');
    expect(heading('强度')).not.toHaveAttribute('aria-sort');
    expect(names()).toEqual(['Bob', 'Ann', 'Cai']);
    await user.click(screen.getByRole('button', { name: /姓名/ }));
    expect(heading('姓名')).toHaveAttribute('aria-sort', 'ascending');
    expect(names()).toEqual(['Ann', 'Bob', 'Cai']);
    await user.click(screen.getByRole('button', { name: /姓名/ }));
    expect(names()).toEqual(['Cai', 'Bob', 'Ann']);
  });
});
