import { act, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SyncMode } from '../data/records';
import { contact } from '../test/fixtures';
import { fakeSource } from './test-support/fakeDataSource';
import { env } from './test-support/fakeServices';
import { ReadOnlyStoreError, readOnlyMessage } from '../data/readOnlyStore';
import { advance, renderShell } from './test-support/renderShell';

vi.mock('./services', () => import('./test-support/fakeServices'));
vi.mock('./mounts', () => import('./test-support/mountStandIns'));

const toastText = () => screen.queryByRole('status')?.textContent ?? null;
const caption = () => document.querySelector('.shell-caption')?.textContent ?? null;

beforeEach(() => {
  vi.useFakeTimers();
  env.reset();
  window.localStorage.clear();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('start of the shell', () => {
  it('creates a device id, keeps it for the next start and forces local mode while signed out', async () => {
    const source = (env.source = fakeSource({ contacts: [contact({ id: 'a' })] }, { setSyncMode: async () => {} }));
    const first = await renderShell();
    const stored = window.localStorage.getItem('tenvra_device_id')!;
    expect(stored).toMatch(/^dev-[0-9a-f-]{36}$/);
    expect(source.callsOf('setSyncMode')[0]).toEqual([stored, 'local']);
    expect(source.callsOf('load')[0]).toEqual([stored]);
    expect(screen.getByText('本地模式')).toBeInTheDocument();
    expect(screen.getByText('U')).toBeInTheDocument();
    first.unmount();

    await renderShell();
    expect(source.callsOf('load')[1]).toEqual([stored]);
  });

  it('uses "local-device" when local storage is unusable', async () => {
    const source = (env.source = fakeSource());
    const getItem = vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    await renderShell();
    getItem.mockRestore();
    expect(source.callsOf('load')[0]).toEqual(['local-device']);
  });

  it('claims the device rows for a signed-in account before loading', async () => {
    window.localStorage.setItem('tenvra_device_id', 'dev-1');
    const source = (env.source = fakeSource({}, { claimAccount: async () => {}, setSyncMode: async () => {} }));
    await renderShell({ access_token: 't', user: { id: 'user-9', email: 'mei@example.com' } });
    expect(source.callsOf('claimAccount')).toEqual([['dev-1', 'user-9']]);
    expect(source.callsOf('setSyncMode')).toEqual([]);
    expect(source.callsOf('load')).toEqual([['user-9']]);
    expect(screen.getByText('mei@example.com')).toBeInTheDocument();
    expect(screen.getByText('M')).toBeInTheDocument();
  });

  it('shows the empty state whatever the view, with the caption of the view over it', async () => {
    env.source = fakeSource();
    await renderShell();
    expect(screen.getByText('还没有联系人')).toBeInTheDocument();
    fireEvent.keyDown(window, { key: '2', metaKey: true });
    expect(screen.getByText('还没有联系人')).toBeInTheDocument();
    expect(caption()).toBe('人脉');
    fireEvent.keyDown(window, { key: '3', metaKey: true });
    expect(caption()).toBe('数据洞察');
    fireEvent.keyDown(window, { key: '1', metaKey: true });
    expect(caption()).toBeNull();
  });

  it('a failing first load ends the loading screen and reports why', async () => {
    const source = (env.source = fakeSource());
    source.failing.set('load', 'database is locked');
    await renderShell();
    expect(screen.queryByText('正在点亮你的关系星图…')).not.toBeInTheDocument();
    expect(toastText()).toBe('⚠ 加载失败：database is locked');
  });

  it('a failing refresh keeps the lists, ends the spinning and reports why', async () => {
    const source = (env.source = fakeSource({ contacts: [contact({ id: 'a', name: '阿青' })] }));
    await renderShell();
    source.failing.set('load', 'offline');
    fireEvent.keyDown(window, { key: 'r', ctrlKey: true });
    await advance();
    expect(screen.getByText('select 阿青')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '刷新数据' })).toBeEnabled();
    expect(toastText()).toBe('⚠ 刷新失败：offline');
  });

  it.each([
    ['the local store failed', 'no such file', '⚠ ⚠️ 本地模式未启用，已回退云端。原因：no such file'],
    ['without a reason', null, '⚠ ⚠️ 本地模式未启用，已回退云端。原因：未知'],
  ])('inside the host on the cloud fallback (%s) it says so', async (_case, reason, text) => {
    env.initError = reason;
    env.source = fakeSource({ contacts: [contact({ id: 'a' })] });
    await renderShell();
    expect(toastText()).toBe(text);
    expect(screen.queryByText('同步设置')).not.toBeInTheDocument();
  });

  it('keeps a failed open of the local database on screen instead of an empty network, and retries', async () => {
    env.initError = 'error returned from database: file is not a database';
    env.openFailure = { reason: env.initError, file: '/home/u/.config/tenvra/tenvra.db' };
    env.source = fakeSource({ contacts: [] });
    await renderShell();
    await advance(5_000); // well past the toast
    const panel = screen.getByRole('alert');
    expect(panel).toHaveTextContent('无法打开本地数据库');
    expect(panel).toHaveTextContent('/home/u/.config/tenvra/tenvra.db');
    expect(panel).toHaveTextContent('file is not a database');
    expect(panel).toHaveTextContent('数据库文件未作任何改动');
    expect(screen.queryByText('还没有联系人')).not.toBeInTheDocument();

    env.initError = null;
    env.openFailure = null;
    env.source = fakeSource({ contacts: [contact({ id: 'a', name: '阿青' })] }, { supportsLocalSync: true });
    fireEvent.click(screen.getByRole('button', { name: '重试' }));
    await advance();
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    expect(screen.getByText('select 阿青')).toBeInTheDocument();
  });

  it('on a read-only database it says so, and a refused edit names the reason', async () => {
    env.source = fakeSource(
      { contacts: [contact({ id: 'a', name: '阿青' })] },
      {
        supportsLocalSync: true,
        isReadOnly: () => true,
        updateContact: () => Promise.reject(new ReadOnlyStoreError()),
      },
    );
    await renderShell();
    expect(document.querySelector('.shell-readonly')).toHaveTextContent('只读');
    fireEvent.click(screen.getByText('select 阿青'));
    fireEvent.click(screen.getByRole('button', { name: 'log' }));
    await advance();
    expect(toastText()).toBe('⚠ ' + readOnlyMessage);
  });

  it('reports the sync failure met by the first load', async () => {
    env.source = fakeSource(
      { contacts: [contact({ id: 'a' })] },
      { supportsLocalSync: true, lastSyncError: () => 'fetch failed' },
    );
    await renderShell();
    expect(toastText()).toBe('⚠ 同步失败：fetch failed');
  });
});

describe('silent refreshes', () => {
  it('coalesces change notifications into one refresh 800 ms after the last', async () => {
    const source = (env.source = fakeSource({ contacts: [contact({ id: 'a' })] }));
    await renderShell();
    const loads = () => source.callsOf('load').length;
    expect(loads()).toBe(1);
    act(() => source.notify());
    await advance(300);
    act(() => source.notify());
    await advance(300);
    act(() => source.notify());
    await advance(799);
    expect(loads()).toBe(1);
    await advance(1);
    expect(loads()).toBe(2);
    await advance(5000);
    expect(loads()).toBe(2);
    expect(toastText()).toBeNull();
  });

  it('refreshes on focus only when more than 15 s have passed since the last refresh', async () => {
    const source = (env.source = fakeSource({ contacts: [contact({ id: 'a' })] }));
    await renderShell();
    await advance(10_000);
    fireEvent.focus(window);
    await advance();
    expect(source.callsOf('load')).toHaveLength(1);
    await advance(10_000);
    fireEvent.focus(window);
    await advance();
    expect(source.callsOf('load')).toHaveLength(2);
    fireEvent.focus(window);
    await advance();
    expect(source.callsOf('load')).toHaveLength(2);
    expect(toastText()).toBeNull();
  });

  it('takes refreshed lists but keeps the selected copy', async () => {
    const source = (env.source = fakeSource({ contacts: [contact({ id: 'a', name: '阿青', interaction_count: 2 })] }));
    await renderShell();
    fireEvent.click(screen.getByText('select 阿青'));
    source.data.contacts = [
      contact({ id: 'a', name: '阿青', interaction_count: 9 }),
      contact({ id: 'b', name: '小白' }),
    ];
    act(() => source.notify());
    await advance(800);
    expect(screen.getByText('select 小白')).toBeInTheDocument();
    expect(screen.getByTestId('detail-panel')).toHaveTextContent('阿青 ×2');
  });
});

describe('sync settings', () => {
  const localStore = (mode: SyncMode = 'local') =>
    fakeSource(
      { contacts: [contact({ id: 'a' })] },
      {
        supportsLocalSync: true,
        getSyncMode: () => mode,
        setSyncMode: async () => {},
        pendingCount: async () => 3,
        syncNow: async () => true,
      },
    );
  const panel = () => screen.getByRole('dialog', { name: '同步设置' });
  const shownMode = () =>
    within(panel()).getByRole('button', { pressed: true }).textContent?.includes('仅本地') ? 'local' : 'cloud';
  const shownPending = () =>
    within(panel()).getByRole('region', { name: '待同步改动' }).querySelector('.sp-count')?.textContent;
  const pickCloud = () => fireEvent.click(within(panel()).getByRole('button', { name: /^云同步/ }));
  const enable = (passphrase: string) => {
    fireEvent.change(within(panel()).getByLabelText('加密口令'), { target: { value: passphrase } });
    fireEvent.click(within(panel()).getByRole('button', { name: '启用' }));
  };

  it('choosing cloud while signed out opens sign-in and leaves the mode', async () => {
    const source = (env.source = localStore());
    await renderShell();
    fireEvent.click(screen.getByText('同步设置'));
    pickCloud();
    await advance();
    expect(screen.getByTestId('sign-in')).toHaveAttribute('data-has-back', 'yes');
    expect(shownMode()).toBe('local');
    expect(shownPending()).toBe('3 项');
    expect(source.callsOf('setSyncMode')).toHaveLength(1); // only the forced local mode of the first load
  });

  it.each([
    { outcome: 'succeeds', failure: null, toast: '✓ 已同步' },
    { outcome: 'fails', failure: 'network down', toast: '⚠ 同步失败：network down' },
  ])('sync-now that $outcome says so, after a silent refresh and a new count', async ({ failure, toast }) => {
    const source = (env.source = localStore('cloud'));
    if (failure) source.failing.set('syncNow', failure);
    await renderShell({ access_token: 't', user: { id: 'u' } });
    fireEvent.click(screen.getByText('同步设置'));
    const loadsBefore = source.callsOf('load').length;
    fireEvent.click(within(panel()).getByRole('button', { name: '立即同步' }));
    await advance();
    expect(source.callsOf('syncNow')).toHaveLength(1);
    expect(source.callsOf('load')).toHaveLength(loadsBefore + 1);
    expect(toastText()).toBe(toast);
  });

  it('an encryption action shows the store message on refusal and re-reads the state on success', async () => {
    let state = { enabled: false, unlocked: false };
    const source = (env.source = fakeSource(
      { contacts: [contact({ id: 'a' })] },
      {
        supportsLocalSync: true,
        getSyncMode: () => 'cloud',
        pendingCount: async () => 0,
        getE2EE: () => state,
        enableE2EE: async () => {
          state = { enabled: true, unlocked: true };
        },
      },
    ));
    await renderShell({ access_token: 't', user: { id: 'u' } });
    fireEvent.click(screen.getByText('同步设置'));
    source.failing.set('enableE2EE', '口令不正确');
    enable('passphrase-1');
    expect(within(panel()).getByRole('button', { name: '处理中…' })).toBeDisabled();
    await advance();
    expect(toastText()).toBe('⚠ 口令不正确');
    expect(within(panel()).queryByRole('button', { name: '处理中…' })).toBeNull();
    expect(within(panel()).queryByText(/● 已(开启|锁定)/)).toBeNull();

    source.failing.clear();
    enable('passphrase-1');
    await advance();
    expect(source.callsOf('enableE2EE')[1]).toEqual(['u', 'passphrase-1']);
    expect(toastText()).toBe('✓ 已启用端到端加密，数据已加密上云');
    expect(within(panel()).getByText('● 已开启')).toBeInTheDocument();
  });

  it('a refused mode switch shows the kept mode and the reason', async () => {
    const source = (env.source = localStore());
    await renderShell({ access_token: 't', user: { id: 'u' } });
    fireEvent.click(screen.getByText('同步设置'));
    source.failing.set('setSyncMode', 'read-only database');
    pickCloud();
    await advance();
    expect(shownMode()).toBe('local');
    expect(toastText()).toBe('⚠ 切换失败：read-only database');
  });
});

it('a logged interaction shows at once in the open panel and is confirmed', async () => {
  env.source = fakeSource({ contacts: [contact({ id: 'a', name: '阿青', interaction_count: 4 })] });
  await renderShell();
  fireEvent.click(screen.getByText('select 阿青'));
  fireEvent.click(screen.getByText('log'));
  expect(screen.getByTestId('detail-panel')).toHaveTextContent('阿青 ×5');
  await advance();
  expect(toastText()).toBe('✓ 已记录一次联系');
});

it('a view that fails leaves the sidebar working and the other views reachable', async () => {
  env.source = fakeSource({ contacts: [contact({ id: 'a', name: 'crash' })] });
  await renderShell();
  expect(screen.getByRole('alert')).toHaveTextContent('此页面出错了');
  fireEvent.click(screen.getByRole('button', { name: '人脉' }));
  expect(screen.queryByRole('alert')).not.toBeInTheDocument();
  expect(screen.getByTestId('contacts-table')).toBeInTheDocument();
});
