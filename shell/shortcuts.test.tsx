import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { contact } from '../test/fixtures';
import { fakeSource } from './test-support/fakeDataSource';
import { env } from './test-support/fakeServices';
import { advance, renderShell } from './test-support/renderShell';

vi.mock('./services', () => import('./test-support/fakeServices'));
vi.mock('./mounts', () => import('./test-support/mountStandIns'));

const current = () => document.querySelector('[aria-current="page"]')?.textContent;
const press = (key: string, mods: KeyboardEventInit = {}, target: Node | Window = window) =>
  fireEvent.keyDown(target, { key, ...mods });

beforeEach(async () => {
  vi.useFakeTimers();
  env.reset();
  env.source = fakeSource({ contacts: [contact({ id: 'a', name: '阿青' })] }, { supportsLocalSync: true });
  await renderShell();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('keyboard shortcuts', () => {
  it.each([
    ['Meta', { metaKey: true }, 'k'],
    ['Control', { ctrlKey: true }, 'K'],
  ])('%s+K toggles the palette and suppresses the default', (_mod, mods, key) => {
    expect(press(key, mods)).toBe(false);
    expect(screen.getByTestId('palette')).toHaveTextContent('前往 图谱|前往 人脉|前往 洞察|刷新数据|管理分类');
    press(key, mods);
    expect(screen.queryByTestId('palette')).not.toBeInTheDocument();
  });

  it('Mod+F opens the palette and Mod+N the new-contact form', () => {
    press('f', { metaKey: true });
    press('F', { metaKey: true });
    expect(screen.getByTestId('palette')).toBeInTheDocument();
    press('n', { ctrlKey: true });
    expect(screen.getByTestId('new-contact-form')).toBeInTheDocument();
  });

  it('Mod+1/2/3 switch the view even while typing in a field', () => {
    const field = document.body.appendChild(document.createElement('input'));
    field.focus();
    expect(press('2', { ctrlKey: true }, field)).toBe(false);
    expect(current()).toBe('人脉');
    expect(screen.getByTestId('contacts-table')).toBeInTheDocument();
    press('3', { metaKey: true }, field);
    expect(screen.getByTestId('insights-view')).toBeInTheDocument();
    press('1', { metaKey: true }, field);
    expect(current()).toBe('图谱');
    field.remove();
  });

  it('keys without Mod do nothing', () => {
    expect(press('k')).toBe(true);
    press('2');
    expect(screen.queryByTestId('palette')).not.toBeInTheDocument();
    expect(current()).toBe('图谱');
  });

  it('Mod+R refreshes with the toast', async () => {
    press('r', { metaKey: true });
    expect(screen.getByRole('button', { name: '刷新中…' })).toBeDisabled();
    await advance();
    expect(env.source!.load).toHaveBeenCalledTimes(2);
    expect(screen.getByRole('status')).toHaveTextContent('✓ 已刷新');
  });

  it('Escape closes the category manager first, then clears the selection', () => {
    fireEvent.click(screen.getByText('select 阿青'));
    fireEvent.click(screen.getByText('管理分类'));
    expect(screen.getByTestId('category-manager')).toBeInTheDocument();
    press('Escape');
    expect(screen.queryByTestId('category-manager')).not.toBeInTheDocument();
    expect(screen.getByTestId('detail-panel')).toBeInTheDocument();
    press('Escape');
    expect(screen.queryByTestId('detail-panel')).not.toBeInTheDocument();
  });

  it('Escape does nothing else while the palette is open', () => {
    fireEvent.click(screen.getByText('select 阿青'));
    fireEvent.click(screen.getByText('管理分类'));
    press('k', { metaKey: true });
    press('Escape');
    expect(screen.getByTestId('category-manager')).toBeInTheDocument();
    expect(screen.getByTestId('detail-panel')).toBeInTheDocument();
  });
});

it('Escape that closes the palette leaves the selection alone', () => {
  fireEvent.click(screen.getByText('select 阿青'));
  press('k', { metaKey: true });
  press('Escape', {}, screen.getByLabelText('palette query'));
  expect(screen.queryByTestId('palette')).not.toBeInTheDocument();
  expect(screen.getByTestId('detail-panel')).toBeInTheDocument();
});

describe('user menu', () => {
  it('offers sign-in in local mode, opening the overlay, and closes on a press outside', () => {
    fireEvent.click(screen.getByRole('button', { expanded: false }));
    expect(screen.getByRole('menu')).toBeInTheDocument();
    expect(screen.getByRole('combobox', { name: '语言' })).toBeInTheDocument();
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { expanded: false }));
    fireEvent.click(screen.getByRole('menuitem', { name: '登录 / 注册' }));
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();
    expect(screen.getByTestId('sign-in')).toBeInTheDocument();
  });

  it('switches the language of the frame', () => {
    fireEvent.click(screen.getByRole('button', { expanded: false }));
    act(() => {
      fireEvent.change(screen.getByLabelText('语言'), { target: { value: 'en' } });
    });
    expect(screen.getByText('People')).toBeInTheDocument();
  });
});
