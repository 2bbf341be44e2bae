import { describe, expect, it, vi } from 'vitest';
import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { StarMap } from './StarMap';
import { StarToolbar } from './StarToolbar';
import { CategoryLegend } from './CategoryLegend';
import { contact } from '../test/fixtures';
import { makeCategories } from './harness/fixture';
import { initialViewSettings } from './viewState';

const many = (n: number, category: (i: number) => string | null = () => null) =>
  Array.from({ length: n }, (_, i) =>
    contact({ id: `c${i}`, name: `人${i}`, strength: 100 - (i % 100), category_id: category(i) }),
  );

function renderMap(contacts = many(230)) {
  const categories = makeCategories(3);
  const onSelect = vi.fn();
  render(<StarMap contacts={contacts} catColor={{}} categories={categories} onSelect={onSelect} />);
  return { onSelect, user: userEvent.setup() };
}

describe('StarToolbar in the map', () => {
  it('counts, pages forward and back, and wraps', async () => {
    const { user } = renderMap();
    expect(screen.getByRole('toolbar').textContent).toContain('共 230 位');
    const range = () => screen.getByText(/^\d+–\d+$/).textContent;
    expect(range()).toBe('1–100');
    await user.click(screen.getByRole('button', { name: '上一页' }));
    expect(range()).toBe('201–230');
    await user.click(screen.getByRole('button', { name: '下一页' }));
    expect(range()).toBe('1–100');
    await user.click(screen.getByRole('button', { name: '下一页' }));
    await user.click(screen.getByRole('button', { name: '下一页' }));
    expect(range()).toBe('201–230');
  });

  it('returns to the first page when the batch changes, and hides paging when all fit', async () => {
    const { user } = renderMap();
    await user.click(screen.getByRole('button', { name: '下一页' }));
    await user.click(screen.getByRole('button', { name: '下一页' }));
    await user.click(screen.getByRole('button', { name: '批 100' }));
    await user.click(screen.getByRole('menuitemradio', { name: '50' }));
    expect(screen.getByText('1–50')).toBeInTheDocument();
    expect(screen.queryByRole('menu')).toBeNull();
    await user.click(screen.getByRole('button', { name: '批 50' }));
    await user.click(screen.getByRole('menuitemradio', { name: '300' }));
    expect(screen.queryByRole('button', { name: '下一页' })).toBeNull();
  });

  it('keeps one menu open at a time and labels the depth', async () => {
    const { user } = renderMap(many(10));
    const depth = screen.getByRole('button', { name: '1° 直接人脉' });
    await user.click(depth);
    expect(screen.getByRole('menuitemradio', { name: '1° 直接人脉' })).toHaveAttribute('aria-checked', 'true');
    expect(screen.getAllByRole('menuitemradio')).toHaveLength(6);
    await user.click(screen.getByRole('button', { name: '批 100' }));
    expect(screen.getAllByRole('menuitemradio').map((b) => b.textContent)).toEqual(['50', '100', '150', '200', '300']);
    // A click elsewhere leaves the menu open.
    await user.click(screen.getByRole('toolbar'));
    expect(screen.getByRole('menu')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: '1° 直接人脉' }));
    await user.click(screen.getByRole('menuitemradio', { name: '6° 六度全网' }));
    expect(screen.getByRole('button', { name: '6° 六度全网' })).toBeInTheDocument();
  });

  it('cycles the mode label', async () => {
    const { user } = renderMap(many(3));
    await user.click(screen.getByRole('button', { name: '⟳ 旋转' }));
    await user.click(screen.getByRole('button', { name: '◉ 呼吸' }));
    await user.click(screen.getByRole('button', { name: '⏸\uFE0E 静止' }));
    expect(screen.getByRole('button', { name: '⟳ 旋转' })).toBeInTheDocument();
  });

  it('filters by category: whole category, no paging, a count, and clearing', async () => {
    const { user } = renderMap(many(230, (i) => (i % 2 ? 'cat-1' : null)));
    await user.click(screen.getByRole('button', { name: '同事' }));
    expect(screen.getByText('筛选中 115 人')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: '下一页' })).toBeNull();
    expect(screen.getByRole('button', { name: '客户' })).toHaveStyle({ opacity: '0.4' });
    await user.click(screen.getByRole('button', { name: '朋友' }));
    expect(screen.getByText('筛选中 0 人')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: '朋友' }));
    expect(screen.queryByText(/筛选中/)).toBeNull();
    await user.click(screen.getByRole('button', { name: '同事' }));
    await user.click(screen.getByRole('button', { name: '清除' }));
    expect(screen.queryByText(/筛选中/)).toBeNull();
    expect(screen.getByText('1–100')).toBeInTheDocument();
  });

  it('opens a searched contact and clears the box', async () => {
    const { user, onSelect } = renderMap(many(20));
    const box = screen.getByPlaceholderText('搜索并定位到某人…');
    await user.type(box, '人1');
    // The search's own results, not the keyboard's list of the map's contacts.
    const results = () => within(screen.getByRole('listbox', { name: '搜索结果' })).getAllByRole('option');
    expect(results()).toHaveLength(6);
    await user.click(results()[0]!);
    expect(onSelect).toHaveBeenCalledWith(expect.objectContaining({ id: 'c1' }));
    expect(box).toHaveValue('');
    expect(screen.queryByRole('listbox', { name: '搜索结果' })).toBeNull();
  });
});

describe('CategoryLegend alone', () => {
  it('is absent without categories', () => {
    const { container } = render(<CategoryLegend categories={[]} filter={null} onFilter={() => {}} />);
    expect(container).toBeEmptyDOMElement();
  });

  it('names unnamed presets and shows no clear button without a filter', () => {
    const [cat] = makeCategories(1);
    render(
      <CategoryLegend categories={[{ ...cat!, name: '', preset_key: 'core' }]} filter={null} onFilter={() => {}} />,
    );
    expect(screen.getByText('关系分类')).toBeInTheDocument();
    expect(screen.getByText('核心')).toBeInTheDocument();
    expect(screen.queryByText('清除')).toBeNull();
  });

  it('shows exactly as many contacts as the batch without paging', () => {
    render(
      <StarToolbar
        total={100}
        visibleCount={100}
        settings={initialViewSettings}
        pagingOn={false}
        effectiveStart={0}
        pageEnd={100}
        mode="rotate"
        onSettings={() => {}}
        onMode={() => {}}
        onFit={() => {}}
      />,
    );
    expect(screen.queryByRole('button', { name: '下一页' })).toBeNull();
  });
});
