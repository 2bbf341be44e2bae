import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { CategoryManager } from './CategoryManager';
import { category } from '../test/fixtures';

const categories = [
  category({ id: 'core', name: '', preset_key: 'core', color: '#e0504f' }),
  category({ id: 'k2', name: '客户', color: '#34c759' }),
];

function setup(list = categories) {
  const handlers = { onClose: vi.fn(), onUpdate: vi.fn(), onDelete: vi.fn(), onCreate: vi.fn() };
  const user = userEvent.setup();
  render(<CategoryManager categories={list} counts={{ k2: 4 }} {...handlers} />);
  return { user, ...handlers };
}

const row = (index: number) => screen.getAllByLabelText('分类名')[index].parentElement!;

describe('CategoryManager', () => {
  it('shows display names and counts, 0 when absent', () => {
    setup();
    expect(screen.getAllByLabelText('分类名').map((input) => (input as HTMLInputElement).value)).toEqual([
      '核心',
      '客户',
    ]);
    expect(within(row(0)).getByText('0 人')).toBeInTheDocument();
    expect(within(row(1)).getByText('4 人')).toBeInTheDocument();
  });

  it('says so when there are no categories and still offers creation', () => {
    setup([]);
    expect(screen.getByText('还没有分类')).toBeInTheDocument();
    expect(screen.getByPlaceholderText('新建分类…')).toBeInTheDocument();
  });

  it('renames on leaving only with a changed, non-blank name', async () => {
    const { user, onUpdate } = setup();
    const [coreName, clientName] = screen.getAllByLabelText('分类名');
    await user.click(coreName);
    await user.click(clientName);
    await user.clear(clientName);
    await user.type(clientName, '   ');
    await user.click(coreName);
    expect(onUpdate).not.toHaveBeenCalled();

    await user.clear(coreName);
    await user.type(coreName, ' 家人 ');
    await user.click(clientName);
    expect(onUpdate).toHaveBeenCalledWith('core', { name: '家人' });
  });

  it('unfolds one palette row at a time and recolours from it', async () => {
    const { user, onUpdate } = setup();
    await user.click(screen.getByRole('button', { name: '核心 的颜色' }));
    await user.click(screen.getByRole('button', { name: '客户 的颜色' }));
    const palettes = screen.getAllByRole('group', { name: '颜色' });
    expect(palettes).toHaveLength(1);
    expect(within(palettes[0]).getByRole('button', { name: '#34c759' })).toHaveAttribute('aria-pressed', 'true');

    await user.click(within(palettes[0]).getByRole('button', { name: '#af52de' }));
    expect(onUpdate).toHaveBeenCalledWith('k2', { color: '#af52de' });
    expect(screen.queryByRole('group', { name: '颜色' })).not.toBeInTheDocument();
  });

  it('asks for confirmation on one row at a time before deleting', async () => {
    const { user, onDelete } = setup();
    await user.click(within(row(0)).getByRole('button', { name: '删除' }));
    await user.click(within(row(1)).getByRole('button', { name: '删除' }));
    expect(screen.getAllByRole('button', { name: '确认删' })).toHaveLength(1);
    expect(within(row(0)).getByRole('button', { name: '删除' })).toBeInTheDocument();

    await user.click(within(row(1)).getByRole('button', { name: '取消' }));
    expect(onDelete).not.toHaveBeenCalled();
    await user.click(within(row(1)).getByRole('button', { name: '删除' }));
    await user.click(within(row(1)).getByRole('button', { name: '确认删' }));
    expect(onDelete).toHaveBeenCalledWith('k2');
    expect(screen.queryByRole('button', { name: '确认删' })).not.toBeInTheDocument();
  });

  it('creates with the trimmed name and the chosen colour, empties the field and keeps the colour', async () => {
    const { user, onCreate } = setup();
    const input = screen.getByPlaceholderText('新建分类…');
    expect(screen.getByRole('button', { name: '新建' })).toBeDisabled();
    expect(screen.getByRole('button', { name: '#5856d6' })).toHaveAttribute('aria-pressed', 'true');
    expect(screen.queryByRole('button', { name: '#5ac8fa' })).not.toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: '#34c759' }));
    await user.type(input, ' 同学 {Enter}');
    expect(onCreate).toHaveBeenLastCalledWith('同学', '#34c759');
    expect(input).toHaveValue('');

    await user.type(input, '同事');
    await user.click(screen.getByRole('button', { name: '新建' }));
    expect(onCreate).toHaveBeenLastCalledWith('同事', '#34c759');
  });

  it('closes from ✕ and the backdrop', async () => {
    const { user, onClose } = setup();
    await user.click(screen.getByRole('button', { name: '关闭' }));
    await user.click(screen.getByRole('dialog').parentElement!);
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
