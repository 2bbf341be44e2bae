import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { contact } from '../../test/fixtures';
import { CommandPalette, type CommandPaletteProps } from './CommandPalette';

const contacts = [
  contact({ id: 'c1', name: '王小明', company: 'Acme', strength: 80, category_id: 'cat-green' }),
  contact({ id: 'c2', name: 'Alice', company: 'acme labs', strength: 95 }),
  contact({ id: 'c3', name: '', company: 'Acme Nameless', strength: 10, category_id: 'cat-deleted' }),
];

function setup(overrides: Partial<CommandPaletteProps> = {}) {
  const runs = { graph: vi.fn(), contacts: vi.fn(), insights: vi.fn(), refresh: vi.fn(), managecats: vi.fn() };
  const props: CommandPaletteProps = {
    open: true,
    onClose: vi.fn(),
    contacts,
    catColor: { 'cat-green': '#34c759' },
    onSelectContact: vi.fn(),
    commands: [
      { id: 'graph', label: '前往 图谱', hint: '视图', run: runs.graph },
      { id: 'contacts', label: '前往 人脉', hint: '视图', run: runs.contacts },
      { id: 'insights', label: '前往 洞察', hint: '视图', run: runs.insights },
      { id: 'refresh', label: '刷新数据', run: runs.refresh },
      { id: 'managecats', label: '管理分类', run: runs.managecats },
    ],
    ...overrides,
  };
  const view = render(<CommandPalette {...props} />);
  const input = () => screen.getByPlaceholderText('搜索联系人，或输入命令…');
  const options = () => screen.queryAllByRole('option');
  const activeText = () => options().find((o) => o.getAttribute('aria-selected') === 'true')?.textContent;
  return { props, runs, view, input, options, activeText, user: userEvent.setup() };
}

describe('CommandPalette', () => {
  it('draws nothing while closed', () => {
    const { view } = setup({ open: false });
    expect(view.container).toBeEmptyDOMElement();
  });

  it('opens focused on the field with all commands, the first highlighted; Enter runs it and closes', async () => {
    const { input, options, activeText, runs, props, user } = setup();
    expect(input()).toHaveFocus();
    expect(screen.getByText('ESC')).toBeInTheDocument();
    expect(options().map((o) => o.textContent)).toEqual([
      '⌘前往 图谱视图',
      '⌘前往 人脉视图',
      '⌘前往 洞察视图',
      '⌘刷新数据',
      '⌘管理分类',
    ]);
    expect(activeText()).toBe('⌘前往 图谱视图');

    await user.keyboard('{Enter}');
    expect(runs.graph).toHaveBeenCalledTimes(1);
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it('moves the highlight with the arrows, stopping at both ends, and Enter runs the highlighted command', async () => {
    const { activeText, runs, props, user } = setup();
    await user.keyboard('{ArrowUp}');
    expect(activeText()).toBe('⌘前往 图谱视图');
    await user.keyboard('{ArrowDown}{ArrowDown}{ArrowDown}{ArrowDown}{ArrowDown}{ArrowDown}');
    expect(activeText()).toBe('⌘管理分类');
    await user.keyboard('{ArrowUp}{Enter}');
    expect(runs.refresh).toHaveBeenCalledTimes(1);
    expect(runs.managecats).not.toHaveBeenCalled();
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it('lists matching contacts strongest first with their colours, and Enter selects the contact', async () => {
    const { input, options, activeText, props, user } = setup();
    await user.keyboard('{ArrowDown}');
    await user.type(input(), ' ACME ');
    expect(options().map((o) => o.textContent)).toEqual(['AAliceacme labs', '王王小明Acme', '·—Acme Nameless']);
    expect(activeText()).toBe('AAliceacme labs');

    const avatars = options().map((o) => (o.firstElementChild as HTMLElement).style.background);
    expect(avatars[0]).toContain('rgb(224, 80, 79), rgba(224, 80, 79, 0.6)'); // no category: strength 95
    expect(avatars[1]).toContain('rgb(52, 199, 89)'); // its category's colour
    expect(avatars[2]).toContain('rgb(74, 163, 223)'); // unknown category: strength 10

    await user.keyboard('{ArrowDown}{Enter}');
    expect(props.onSelectContact).toHaveBeenCalledWith(contacts[0]);
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it('shows "无匹配" when nothing matches, and then arrows and Enter do nothing', async () => {
    const { input, runs, props, user } = setup();
    await user.type(input(), 'graph');
    expect(screen.getByText('无匹配')).toBeInTheDocument();
    await user.keyboard('{ArrowDown}{ArrowUp}{Enter}');
    expect(Object.values(runs).some((run) => run.mock.calls.length > 0)).toBe(false);
    expect(props.onSelectContact).not.toHaveBeenCalled();
    expect(props.onClose).not.toHaveBeenCalled();
  });

  it('closes on Escape and on a press on the backdrop, not on a press inside the panel', async () => {
    const { input, props, user } = setup();
    await user.click(input());
    await user.click(screen.getByText('ESC'));
    expect(props.onClose).not.toHaveBeenCalled();
    expect(input()).toHaveFocus();
    await user.keyboard('{Escape}');
    expect(props.onClose).toHaveBeenCalledTimes(1);
    fireEvent.mouseDown(screen.getByRole('dialog').parentElement!);
    expect(props.onClose).toHaveBeenCalledTimes(2);
  });

  it('highlights under the pointer and chooses on click', async () => {
    const { options, activeText, runs, props, user } = setup();
    fireEvent.mouseMove(options()[2]);
    expect(activeText()).toBe('⌘前往 洞察视图');
    await user.click(options()[3]);
    expect(runs.refresh).toHaveBeenCalledTimes(1);
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it('leaves Enter to the input method while it composes', () => {
    const { input, runs } = setup();
    fireEvent.keyDown(input(), { key: 'Enter', isComposing: true });
    expect(runs.graph).not.toHaveBeenCalled();
  });

  it('starts each opening with an empty query', async () => {
    const { input, view, props, user } = setup();
    await user.type(input(), 'alice');
    view.rerender(<CommandPalette {...props} open={false} />);
    view.rerender(<CommandPalette {...props} open />);
    expect(input()).toHaveValue('');
    expect(input()).toHaveFocus();
    expect(screen.getAllByRole('option')).toHaveLength(5);
  });
});
