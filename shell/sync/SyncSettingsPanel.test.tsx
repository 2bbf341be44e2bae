import { fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { E2EEState } from '../../data/records';
import { SyncSettingsPanel, type SyncSettingsPanelProps } from './SyncSettingsPanel';

const off: E2EEState = { enabled: false, unlocked: false };
const unlocked: E2EEState = { enabled: true, unlocked: true };
const locked: E2EEState = { enabled: true, unlocked: false };

type State = Pick<SyncSettingsPanelProps, 'mode' | 'pending' | 'syncing' | 'e2ee' | 'busy' | 'lastSyncedAt'>;

function setup(state: Partial<State> = {}) {
  const props = {
    onSetMode: vi.fn(),
    onSyncNow: vi.fn(),
    onEnableE2EE: vi.fn(),
    onUnlockE2EE: vi.fn(),
    onDisableE2EE: vi.fn(),
    onClose: vi.fn(),
  };
  const shown: State = { mode: 'cloud', pending: 0, syncing: false, e2ee: off, busy: false, ...state };
  const view = render(<SyncSettingsPanel {...shown} {...props} />);
  return { user: userEvent.setup(), props, view };
}

const card = (title: string) => screen.getByRole('button', { name: new RegExp(title.replace(/[()（）]/g, '.')) });
const pendingBox = () => screen.getByRole('region', { name: '待同步改动' });
const encryptionBox = () => screen.queryByRole('region', { name: '端到端加密' });
const passphraseField = () => screen.queryByLabelText('加密口令') as HTMLInputElement | null;

describe('SyncSettingsPanel', () => {
  it('shows the title, subtitle, both mode cards and the footer with the file name as code', () => {
    setup();
    const dialog = screen.getByRole('dialog', { name: '同步设置' });
    expect(within(dialog).getByRole('heading')).toHaveTextContent('同步设置');
    expect(dialog).toHaveTextContent('数据始终以本机 SQLite 为准；下面决定它是否、以及如何离开设备。');
    expect(card('云同步')).toHaveTextContent('☁️云同步');
    expect(card('云同步')).toHaveTextContent('本机为主，后台与云端（Supabase）双向同步。多设备可共享，方便。');
    expect(card('仅本地（隐私）')).toHaveTextContent('🔒仅本地（隐私）');
    expect(card('仅本地（隐私）')).toHaveTextContent('数据只存这台设备，永不上传任何服务器。关闭一切同步。');
    const footer = screen.getByText((_, el) => el?.tagName === 'P' && el.textContent?.startsWith('数据文件') === true);
    expect(footer).toHaveTextContent('数据文件：本机应用支持目录 / tenvra.db。想彻底离线备份，直接复制这个文件即可。');
    expect(within(footer).getByText('tenvra.db').tagName).toBe('CODE');
  });

  it.each([
    ['cloud', '云同步', '仅本地（隐私）', true],
    ['local', '仅本地（隐私）', '云同步', false],
  ] as const)(
    'in %s mode marks the card %s as current; encryption box only in cloud',
    (mode, current, other, hasBox) => {
      setup({ mode });
      expect(card(current)).toHaveAttribute('aria-pressed', 'true');
      expect(card(current)).toHaveTextContent('● 当前');
      expect(card(other)).toHaveAttribute('aria-pressed', 'false');
      expect(card(other)).not.toHaveTextContent('● 当前');
      expect(encryptionBox() !== null).toBe(hasBox);
    },
  );

  it.each([
    // mode, pending, count, gold, sync button, local note
    ['cloud', 0, '0 项', false, true, false],
    ['cloud', 3, '3 项', true, true, false],
    ['local', 0, '0 项', false, false, false],
    ['local', 3, '3 项', true, false, true],
  ] as const)('pending box in %s mode with %i waiting', (mode, pending, count, gold, syncButton, note) => {
    setup({ mode, pending });
    const box = pendingBox();
    expect(box).toHaveTextContent('待同步改动');
    const countEl = within(box).getByText(count);
    expect(countEl.classList.contains('sp-count-waiting')).toBe(gold);
    expect(within(box).queryByRole('button', { name: '立即同步' }) !== null).toBe(syncButton);
    expect(within(box).queryByText('这些改动留在本地。切回「云同步」后会一次性推送上云。') !== null).toBe(note);
  });

  it('while syncing the sync button reads "同步中…" and is disabled', () => {
    setup({ syncing: true, pending: 2 });
    expect(screen.queryByRole('button', { name: '立即同步' })).toBeNull();
    expect(screen.getByRole('button', { name: '同步中…' })).toBeDisabled();
  });

  it.each([
    // state, marker, field + action button, disable button, green border
    ['off', off, null, '启用', false, false],
    ['locked', locked, '● 已锁定', '解锁', false, true],
    ['unlocked', unlocked, '● 已开启', null, true, true],
  ] as const)('encryption %s', (_name, e2ee, marker, action, canDisable, green) => {
    setup({ e2ee });
    const box = encryptionBox()!;
    expect(box).toHaveTextContent(`🔐 端到端加密 ${marker ?? ''}`.trim());
    for (const other of ['● 已开启', '● 已锁定'].filter((m) => m !== marker)) expect(box).not.toHaveTextContent(other);
    if (marker)
      expect(within(box).getByText(marker)).toHaveStyle({ color: marker === '● 已开启' ? '#34c759' : '#e0504f' });
    expect(box).toHaveTextContent(
      '开启后云端只存密文，服务器/开发者也看不到内容。口令永不上传，忘记无法找回。 开启后网页版将读不了该账号。',
    );
    expect(within(box).getByText('开启后网页版将读不了该账号。')).toHaveClass('sp-dim');
    expect(passphraseField() !== null).toBe(action !== null);
    if (action) {
      expect(passphraseField()).toHaveAttribute('type', 'password');
      expect(passphraseField()).toHaveAttribute('placeholder', '加密口令（≥8位）');
      expect(within(box).getByRole('button', { name: action })).toBeDisabled();
    }
    expect(within(box).queryByRole('button', { name: '关闭加密（把明文重新推上云）' }) !== null).toBe(canDisable);
    expect(box.classList.contains('sp-e2ee-on')).toBe(green);
  });

  it.each([
    ['7 characters', 'abcdefg', false, false],
    ['8 characters', 'abcdefgh', false, true],
    ['8 characters while busy', 'abcdefgh', true, false],
    ['4 emoji (8 code units)', '🔑🔑🔑🔑', false, false],
    ['8 emoji', '🔑🔑🔑🔑🔑🔑🔑🔑', false, true],
  ])('a passphrase of %s', (_case, passphrase, busy, enabled) => {
    setup({ busy });
    fireEvent.change(passphraseField()!, { target: { value: passphrase } });
    const button = screen.getByRole('button', { name: busy ? '处理中…' : '启用' });
    expect(button.hasAttribute('disabled')).toBe(!enabled);
  });

  it.each([
    { mode: 'cloud', lastSyncedAt: null, line: '尚未同步成功' },
    { mode: 'cloud', lastSyncedAt: new Date(2026, 11, 15, 9, 5).toISOString(), line: '上次同步成功：2026-12-15 09:05' },
    { mode: 'local', lastSyncedAt: new Date(2026, 11, 15, 9, 5).toISOString(), line: null },
  ] as const)('in $mode mode, last success $lastSyncedAt reads $line', ({ mode, lastSyncedAt, line }) => {
    setup({ mode, lastSyncedAt });
    const shown = pendingBox().querySelector('.sp-last-sync')?.textContent ?? null;
    expect(shown).toBe(line);
  });

  it.each([
    [off, false],
    [locked, true],
    [unlocked, false],
  ])('a locked device says its changes wait for the passphrase (%o)', (e2ee, says) => {
    setup({ e2ee });
    expect(
      within(encryptionBox()!).queryByText('此设备尚未解锁：改动先留在本机，输入口令解锁后加密上云。') !== null,
    ).toBe(says);
  });

  it('the disable button is disabled while busy', () => {
    setup({ e2ee: unlocked, busy: true });
    expect(screen.getByRole('button', { name: '关闭加密（把明文重新推上云）' })).toBeDisabled();
  });

  it('each card calls onSetMode with its mode, the current one too', async () => {
    const { user, props } = setup({ mode: 'local' });
    await user.click(card('仅本地（隐私）'));
    await user.click(card('云同步'));
    expect(props.onSetMode.mock.calls).toEqual([['local'], ['cloud']]);
  });

  it('sync now calls onSyncNow', async () => {
    const { user, props } = setup();
    await user.click(screen.getByRole('button', { name: '立即同步' }));
    expect(props.onSyncNow).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['启用', off, 'onEnableE2EE'],
    ['解锁', locked, 'onUnlockE2EE'],
  ] as const)('%s passes the passphrase, by click or Enter, and empties the field', async (label, e2ee, handler) => {
    const { user, props } = setup({ e2ee });
    await user.type(passphraseField()!, 'correct horse');
    await user.click(screen.getByRole('button', { name: label }));
    expect(props[handler]).toHaveBeenLastCalledWith('correct horse');
    expect(passphraseField()).toHaveValue('');

    await user.type(passphraseField()!, 'short{Enter}');
    expect(props[handler]).toHaveBeenCalledTimes(1);
    await user.type(passphraseField()!, '-enough{Enter}');
    expect(props[handler]).toHaveBeenLastCalledWith('short-enough');
    expect(props[handler]).toHaveBeenCalledTimes(2);
    expect(passphraseField()).toHaveValue('');
  });

  it('the disable button calls onDisableE2EE', async () => {
    const { user, props } = setup({ e2ee: unlocked });
    await user.click(screen.getByRole('button', { name: '关闭加密（把明文重新推上云）' }));
    expect(props.onDisableE2EE).toHaveBeenCalledTimes(1);
  });

  it('closes on ✕ and on a press on the backdrop, not on a press inside or on Escape', async () => {
    const { user, props } = setup();
    const dialog = screen.getByRole('dialog');
    fireEvent.mouseDown(dialog);
    fireEvent.mouseDown(screen.getByText('待同步改动'));
    await user.keyboard('{Escape}');
    expect(props.onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(dialog.parentElement!);
    await user.click(screen.getByRole('button', { name: '关闭' }));
    expect(props.onClose).toHaveBeenCalledTimes(2);
  });

  it('starts with an empty passphrase each time it opens', async () => {
    const { user, view } = setup();
    await user.type(passphraseField()!, 'half typed');
    view.unmount();
    setup();
    expect(passphraseField()).toHaveValue('');
  });
});

describe('the daily reminder mail', () => {
  const mailBox = () => screen.queryByRole('region', { name: '每日提醒邮件' });

  function showMail(state: Partial<State>, mail: { enabled: boolean; busy: boolean } | null) {
    const onMail = vi.fn();
    render(
      <SyncSettingsPanel
        mode="cloud"
        pending={0}
        syncing={false}
        e2ee={off}
        busy={false}
        {...state}
        onSetMode={vi.fn()}
        onSyncNow={vi.fn()}
        onEnableE2EE={vi.fn()}
        onUnlockE2EE={vi.fn()}
        onDisableE2EE={vi.fn()}
        onClose={vi.fn()}
        mail={mail}
        onMail={onMail}
      />,
    );
    return onMail;
  }

  it('is offered in cloud mode for a signed-in account, and flips with one click', () => {
    const onMail = showMail({}, { enabled: false, busy: false });
    const box = within(mailBox()!);
    expect(box.getByRole('checkbox', { name: '📬 每日提醒邮件' })).not.toBeChecked();
    fireEvent.click(box.getByRole('checkbox'));
    expect(onMail).toHaveBeenCalledWith(true);
  });

  it('says beside the opt-in that an encrypted account gets only the number, marked while encryption is on', () => {
    showMail({ e2ee: unlocked }, { enabled: true, busy: false });
    const note = within(mailBox()!).getByText(/邮件只写有几位该联系/);
    expect(note).toHaveClass('is-on');
  });

  it.each([
    ['local mode', { mode: 'local' as const }, { enabled: true, busy: false }],
    ['no account or server to ask', {}, null],
  ])('is absent in %s', (_name, state, mail) => {
    showMail(state, mail);
    expect(mailBox()).toBeNull();
  });

  it('holds still while a change is on its way', () => {
    showMail({}, { enabled: true, busy: true });
    expect(within(mailBox()!).getByRole('checkbox')).toBeDisabled();
  });
});
