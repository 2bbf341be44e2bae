import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { Category } from '../data/records';
import { category } from '../test/fixtures';
import { CategoryPicker, type CreateCategory } from './CategoryPicker';

const categories = [
  category({ id: 'c1', name: '客户', color: '#e0504f' }),
  category({ id: 'c2', name: '', color: '#34c759', preset_key: 'strong' }),
];
const catColor = { c1: '#e0504f', c2: '#34c759' };

function setup(props: Partial<Parameters<typeof CategoryPicker>[0]> = {}) {
  const onChange = vi.fn();
  const user = userEvent.setup();
  const view = render(
    <div>
      <button type="button">outside</button>
      <CategoryPicker value="c1" categories={categories} catColor={catColor} onChange={onChange} {...props} />
    </div>,
  );
  return { user, onChange, ...view };
}

const chip = () => screen.getAllByRole('button').find((b) => b.getAttribute('aria-haspopup') === 'menu')!;

describe('chip', () => {
  it('shows the category name in its colour with a tint', () => {
    setup();
    const button = screen.getByRole('button', { name: /客户/ });
    expect(button).toHaveStyle({ color: '#e0504f' });
    expect(button.style.background).not.toBe('');
  });

  it('shows a dash, grey text and no tint for a value no category carries', () => {
    setup({ value: 'gone', catColor: {} });
    const button = screen.getByRole('button', { name: '—' });
    expect(button).toHaveStyle({ color: '#999' });
    expect(button.style.background).toBe('');
    expect(button.querySelector('.cat-dot')).toHaveStyle({ background: '#666' });
  });

  it('reads "＋ 归类" without a value and then offers no clear entry', async () => {
    const { user } = setup({ value: null });
    await user.click(screen.getByRole('button', { name: '＋ 归类' }));
    expect(screen.getByRole('menuitem', { name: '强' })).toBeInTheDocument();
    expect(screen.queryByText('✕ 取消分类')).not.toBeInTheDocument();
  });
});

describe('menu', () => {
  it('calls onChange with the chosen id, the current one too, or null to clear, and closes', async () => {
    const { user, onChange } = setup();
    await user.click(chip());
    await user.click(screen.getByRole('menuitem', { name: '客户' }));
    expect(onChange).toHaveBeenLastCalledWith('c1');
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();

    await user.click(chip());
    await user.click(screen.getByRole('menuitem', { name: '✕ 取消分类' }));
    expect(onChange).toHaveBeenLastCalledWith(null);
  });

  it('keeps its clicks from the element around it', async () => {
    const onRow = vi.fn();
    const user = userEvent.setup();
    render(
      <div onClick={onRow}>
        <CategoryPicker value="c1" categories={categories} catColor={catColor} onChange={() => {}} />
      </div>,
    );
    await user.click(screen.getByRole('button', { name: /客户/ }));
    await user.click(screen.getByRole('menuitem', { name: '强' }));
    expect(onRow).not.toHaveBeenCalled();
  });

  it('offers no creation without onCreate', async () => {
    const { user } = setup();
    await user.click(chip());
    expect(screen.queryByText('＋ 新建分类')).not.toBeInTheDocument();
  });
});

describe('create and assign', () => {
  it('creates with the trimmed name and chosen colour, assigns it and resets', async () => {
    const onCreate = vi.fn<CreateCategory>(async (name, color) => category({ id: 'new', name, color }));
    const { user, onChange } = setup({ onCreate });
    await user.click(chip());
    await user.click(screen.getByRole('menuitem', { name: '＋ 新建分类' }));
    const input = screen.getByPlaceholderText('分类名，如 客户');
    expect(input).toHaveFocus();
    await user.type(input, '  同事 ');
    await user.click(screen.getByRole('button', { name: '#34c759' }));
    await user.click(screen.getByRole('button', { name: '创建并归类' }));

    expect(onCreate).toHaveBeenCalledWith('同事', '#34c759');
    expect(onChange).toHaveBeenCalledWith('new');
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();

    await user.click(chip());
    await user.click(screen.getByRole('menuitem', { name: '＋ 新建分类' }));
    expect(screen.getByPlaceholderText('分类名，如 客户')).toHaveValue('');
    expect(screen.getByRole('button', { name: '#5856d6' })).toHaveAttribute('aria-pressed', 'true');
  });

  it('keeps the form and the typed name when creation fails, and guards against a double submit', async () => {
    let answer: (c: Category | null) => void = () => {};
    const onCreate = vi.fn<CreateCategory>(() => new Promise((resolve) => (answer = resolve)));
    const { user, onChange } = setup({ onCreate });
    await user.click(chip());
    await user.click(screen.getByRole('menuitem', { name: '＋ 新建分类' }));
    await user.type(screen.getByPlaceholderText('分类名，如 客户'), '同事{Enter}{Enter}');

    expect(screen.getByRole('button', { name: '创建中…' })).toBeDisabled();
    expect(onCreate).toHaveBeenCalledTimes(1);

    answer(null);
    expect(await screen.findByRole('button', { name: '创建并归类' })).toBeEnabled();
    expect(screen.getByPlaceholderText('分类名，如 客户')).toHaveValue('同事');
    expect(onChange).not.toHaveBeenCalled();
  });

  it('does nothing for a name of blanks', async () => {
    const onCreate = vi.fn<CreateCategory>();
    const { user } = setup({ onCreate });
    await user.click(chip());
    await user.click(screen.getByRole('menuitem', { name: '＋ 新建分类' }));
    await user.type(screen.getByPlaceholderText('分类名，如 客户'), '   {Enter}');
    expect(screen.getByRole('button', { name: '创建并归类' })).toBeDisabled();
    expect(onCreate).not.toHaveBeenCalled();
  });

  it('Escape hides the form only; an outside press closes the menu but keeps the typed name', async () => {
    const { user } = setup({ onCreate: vi.fn<CreateCategory>() });
    const windowEscape = vi.fn();
    window.addEventListener('keydown', windowEscape);
    await user.click(chip());
    await user.click(screen.getByRole('menuitem', { name: '＋ 新建分类' }));
    await user.type(screen.getByPlaceholderText('分类名，如 客户'), '朋友{Escape}');
    window.removeEventListener('keydown', windowEscape);
    expect(screen.queryByPlaceholderText('分类名，如 客户')).not.toBeInTheDocument();
    expect(screen.getByRole('menu')).toBeInTheDocument();
    // The surrounding panel (closed by a window-wide Escape) stays open.
    expect(windowEscape.mock.calls.some(([e]) => (e as KeyboardEvent).key === 'Escape')).toBe(false);

    await user.click(screen.getByRole('menuitem', { name: '＋ 新建分类' }));
    await user.click(screen.getByRole('button', { name: 'outside' }));
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();

    await user.click(chip());
    await user.click(screen.getByRole('menuitem', { name: '＋ 新建分类' }));
    expect(screen.getByPlaceholderText('分类名，如 客户')).toHaveValue('朋友');
  });
});

describe('by keyboard', () => {
  it('takes focus into the menu, walks it with the arrows, chooses with Enter and gives focus back', async () => {
    const { user, onChange } = setup();
    const outer = vi.fn();
    window.addEventListener('keydown', outer);
    chip().focus();
    await user.keyboard('{Enter}');
    // The current category first.
    expect(screen.getByRole('menuitem', { name: /客户/ })).toHaveFocus();
    await user.keyboard('{ArrowDown}');
    expect(screen.getByRole('menuitem', { name: /强/ })).toHaveFocus();
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(chip()).toHaveFocus();
    // The menu's Escape does not also reach the window (it would close the panel around it).
    expect(outer.mock.calls.filter(([e]) => (e as KeyboardEvent).key === 'Escape')).toHaveLength(0);
    window.removeEventListener('keydown', outer);

    await user.keyboard('{Enter}');
    await user.keyboard('{ArrowDown}{Enter}');
    expect(onChange).toHaveBeenCalledWith('c2');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(chip()).toHaveFocus();
  });
});
