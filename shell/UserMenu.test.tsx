import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { I18nProvider } from './i18n';
import { UserBlock } from './UserMenu';

function Block({ onSignIn }: { onSignIn: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <UserBlock
        localMode
        email=""
        menuOpen={open}
        onToggleMenu={() => setOpen((o) => !o)}
        onCloseMenu={() => setOpen(false)}
        onSignIn={onSignIn}
        onSignOut={() => undefined}
      />
      <button type="button">之后</button>
    </>
  );
}

beforeEach(() => localStorage.setItem('tenvra_lang', 'zh'));

describe('the account menu', () => {
  it('is a menu button whose menu follows it and is walked with the arrow keys', async () => {
    const user = userEvent.setup();
    const onSignIn = vi.fn();
    render(
      <I18nProvider>
        <Block onSignIn={onSignIn} />
      </I18nProvider>,
    );
    const button = screen.getByRole('button', { name: /本地模式/ });
    expect(button).toHaveAttribute('aria-haspopup', 'menu');
    expect(button).toHaveAttribute('aria-expanded', 'false');

    button.focus();
    await user.keyboard('{ArrowUp}');
    expect(button).toHaveAttribute('aria-expanded', 'true');
    const menu = screen.getByRole('menu');
    expect(button).toHaveAttribute('aria-controls', menu.id);
    // After the button in page order, so Tab reaches it from there.
    expect(button.compareDocumentPosition(menu) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    const item = screen.getByRole('menuitem', { name: '登录 / 注册' });
    expect(item).toHaveFocus();
    await user.keyboard('{ArrowDown}');
    expect(screen.getByRole('combobox', { name: '语言' })).toHaveFocus();
    // The selector keeps its own keys; Tab goes on to the action.
    await user.tab();
    expect(item).toHaveFocus();
    await user.keyboard('{Home}');
    expect(screen.getByRole('combobox', { name: '语言' })).toHaveFocus();

    await user.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(button).toHaveFocus();

    await user.keyboard('{ArrowDown}');
    expect(screen.getByRole('combobox', { name: '语言' })).toHaveFocus();
    await user.tab();
    expect(screen.getByRole('menuitem', { name: '登录 / 注册' })).toHaveFocus();
    await user.keyboard('{Enter}');
    expect(onSignIn).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('menu')).toBeNull();
    expect(button).toHaveFocus();
  });

  it('closes when focus leaves it', async () => {
    const user = userEvent.setup();
    render(
      <I18nProvider>
        <Block onSignIn={() => undefined} />
      </I18nProvider>,
    );
    await user.click(screen.getByRole('button', { name: /本地模式/ }));
    expect(screen.getByRole('menu')).toBeInTheDocument();
    await user.tab();
    await user.tab();
    expect(screen.queryByRole('menu')).toBeNull();
    expect(screen.getByRole('button', { name: '之后' })).toHaveFocus();
  });
});
