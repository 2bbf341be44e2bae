import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useRef, useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { wrapTarget } from './focusOrder';
import { usePanelFocus, useModal } from './useModal';

describe('wrapTarget', () => {
  it.each([
    // count, focused index, backwards, where Tab is sent (null: the browser's own move)
    [3, 0, false, null],
    [3, 2, false, 0],
    [3, 0, true, 2],
    [3, 1, true, null],
    [3, -1, false, 0],
    [3, -1, true, 2],
    [1, 0, false, 0],
    [1, 0, true, 0],
    [0, -1, false, null],
  ])('%i stops, focus at %i, backwards %s → %s', (count, index, backwards, target) => {
    expect(wrapTarget(count, index, backwards)).toBe(target);
  });
});

function Dialog({ onEscape, onClose }: { onEscape?: () => void; onClose: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  const onKeyDown = useModal(ref, { onEscape });
  return (
    <div ref={ref} role="dialog" aria-label="窗口" onKeyDown={onKeyDown}>
      <button type="button" onClick={onClose}>
        关闭
      </button>
      <input aria-label="名字" />
      <button type="button" disabled>
        不可用
      </button>
      <button type="button">确定</button>
    </div>
  );
}

function Page({ escape = true }: { escape?: boolean }) {
  const [open, setOpen] = useState(false);
  const close = () => setOpen(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        打开
      </button>
      <a href="#x">页面上的链接</a>
      <div data-modal-keep="">提示</div>
      <div className="layer">{open ? <Dialog onClose={close} onEscape={escape ? close : undefined} /> : null}</div>
    </>
  );
}

describe('useModal', () => {
  it('moves focus in, keeps Tab inside, makes the rest inert and gives focus back on close', async () => {
    const user = userEvent.setup();
    render(<Page />);
    const opener = screen.getByRole('button', { name: '打开' });
    await user.click(opener);
    const dialog = screen.getByRole('dialog');
    expect(screen.getByRole('button', { name: '关闭' })).toHaveFocus();
    // Everything beside the window's branch is inert, except what asks to stay live.
    expect(opener).toHaveAttribute('inert');
    expect(screen.getByText('页面上的链接')).toHaveAttribute('inert');
    expect(screen.getByText('提示')).not.toHaveAttribute('inert');
    expect(dialog.parentElement).not.toHaveAttribute('inert');

    await user.tab();
    expect(screen.getByRole('textbox', { name: '名字' })).toHaveFocus();
    await user.tab();
    expect(screen.getByRole('button', { name: '确定' })).toHaveFocus();
    await user.tab();
    expect(screen.getByRole('button', { name: '关闭' })).toHaveFocus();
    await user.tab({ shift: true });
    expect(screen.getByRole('button', { name: '确定' })).toHaveFocus();

    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(opener).not.toHaveAttribute('inert');
    expect(screen.getByText('页面上的链接')).not.toHaveAttribute('inert');
    expect(opener).toHaveFocus();
  });

  it('gives focus back when closed by a button too, and leaves Escape alone without a handler', async () => {
    const user = userEvent.setup();
    const onWindowKey = vi.fn();
    window.addEventListener('keydown', onWindowKey);
    render(<Page escape={false} />);
    const opener = screen.getByRole('button', { name: '打开' });
    await user.click(opener);
    await user.keyboard('{Escape}');
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    expect(onWindowKey).toHaveBeenCalled();
    await user.click(screen.getByRole('button', { name: '关闭' }));
    expect(opener).toHaveFocus();
    window.removeEventListener('keydown', onWindowKey);
  });

  it('keeps Escape to itself when it closes the window', async () => {
    const user = userEvent.setup();
    const onWindowKey = vi.fn();
    render(<Page />);
    await user.click(screen.getByRole('button', { name: '打开' }));
    window.addEventListener('keydown', onWindowKey);
    fireEvent.keyDown(screen.getByRole('textbox', { name: '名字' }), { key: 'Escape' });
    window.removeEventListener('keydown', onWindowKey);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(onWindowKey).not.toHaveBeenCalled();
  });
});

function TwoLayers({ upper }: { upper: boolean }) {
  return (
    <>
      <div className="layer-dialogs">
        <Dialog onClose={() => undefined} />
      </div>
      <div className="layer-palette">
        {upper ? (
          <div role="dialog" aria-label="上层">
            <UpperWindow />
          </div>
        ) : null}
      </div>
    </>
  );
}

function UpperWindow() {
  const ref = useRef<HTMLDivElement>(null);
  const onKeyDown = useModal(ref);
  return (
    <div ref={ref} onKeyDown={onKeyDown}>
      <input aria-label="搜索" />
    </div>
  );
}

describe('a window above another', () => {
  it('lifts the inertness the first put on its branch, and puts it back when it closes', () => {
    const view = render(<TwoLayers upper={false} />);
    const lower = document.querySelector('.layer-dialogs')!;
    const upperLayer = document.querySelector('.layer-palette')!;
    expect(upperLayer).toHaveAttribute('inert');
    view.rerender(<TwoLayers upper />);
    expect(upperLayer).not.toHaveAttribute('inert');
    expect(lower).toHaveAttribute('inert');
    expect(screen.getByRole('textbox', { name: '搜索' })).toHaveFocus();
    view.rerender(<TwoLayers upper={false} />);
    expect(upperLayer).toHaveAttribute('inert');
    expect(lower).not.toHaveAttribute('inert');
  });
});

function Panel({ shown }: { shown: string | null }) {
  const ref = useRef<HTMLElement>(null);
  usePanelFocus(ref, shown);
  return shown ? (
    <aside ref={ref} tabIndex={-1} aria-label={shown}>
      <input aria-label="字段" />
    </aside>
  ) : null;
}

describe('usePanelFocus', () => {
  it('takes focus when it shows a contact and gives it back to the row that opened it', () => {
    const view = render(
      <>
        <button type="button">行</button>
        <Panel shown={null} />
      </>,
    );
    const row = screen.getByRole('button', { name: '行' });
    row.focus();
    const rerender = (shown: string | null) =>
      view.rerender(
        <>
          <button type="button">行</button>
          <Panel shown={shown} />
        </>,
      );
    rerender('张伟');
    expect(screen.getByRole('complementary', { name: '张伟' })).toHaveFocus();
    screen.getByRole('textbox', { name: '字段' }).focus();
    // Another contact while focus is inside: focus stays where it is.
    rerender('李娜');
    expect(screen.getByRole('textbox', { name: '字段' })).toHaveFocus();
    rerender(null);
    expect(row).toHaveFocus();
  });
});
