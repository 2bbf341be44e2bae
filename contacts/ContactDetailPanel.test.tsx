import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { AiResult } from '../insights/aiClient';
import type { Contact, ReminderSetting } from '../data/records';
import { ContactDetailPanel, type PanelAi } from './ContactDetailPanel';
import { contact as makeContact } from '../test/fixtures';

const dayMs = 86_400_000;

function fakeAi(overrides: Partial<PanelAi> = {}): PanelAi {
  return {
    summary: vi.fn(async (): Promise<AiResult> => ({ ok: true, data: { text: '' } })),
    classify: vi.fn(async (): Promise<AiResult> => ({ ok: true, data: {} })),
    ...overrides,
  };
}

function setup(contact: Contact | null, extra: { reminder?: ReminderSetting; ai?: PanelAi } = {}) {
  const handlers = {
    onClose: vi.fn(),
    onAssign: vi.fn(),
    onLog: vi.fn(),
    onUpdate: vi.fn(),
    onReminder: vi.fn(),
  };
  const ai = extra.ai ?? fakeAi();
  const props = { catColor: {}, categories: [], reminder: extra.reminder, ai, ...handlers };
  const user = userEvent.setup();
  const view = render(<ContactDetailPanel contact={contact} {...props} />);
  const show = (next: Contact | null, reminder?: ReminderSetting) =>
    view.rerender(<ContactDetailPanel contact={next} {...props} reminder={reminder ?? props.reminder} />);
  return { user, ai, show, ...handlers };
}

const ann = makeContact({ id: 'a', name: 'Ann', city: 'Shanghai', role: 'CTO', company: 'Acme' });
const field = (label: string) => screen.getByLabelText(label);

describe('saving fields', () => {
  it('saves nothing for an unchanged field, null for a cleared one, the trimmed text otherwise', async () => {
    const { user, onUpdate } = setup(ann);
    await user.click(field('城市'));
    await user.click(field('电话'));
    expect(onUpdate).not.toHaveBeenCalled();

    await user.type(field('电话'), '  138 ');
    await user.clear(field('城市'));
    await user.click(field('备注'));
    expect(onUpdate.mock.calls).toEqual([
      ['a', { phone: '138' }],
      ['a', { city: null }],
    ]);
  });

  it('never saves a blank name and saves a changed one trimmed', async () => {
    const { user, onUpdate } = setup(ann);
    const name = screen.getByLabelText('姓名');
    await user.clear(name);
    await user.type(name, '   ');
    await user.click(field('城市'));
    expect(onUpdate).not.toHaveBeenCalled();

    await user.clear(name);
    await user.type(name, ' Anna ');
    await user.click(field('城市'));
    expect(onUpdate).toHaveBeenCalledWith('a', { name: 'Anna' });
  });

  it('keeps text still being typed when another contact is shown, saving it to the contact it was typed for', async () => {
    const { user, onUpdate, show } = setup(ann);
    await user.type(field('备注'), 'met at expo');
    show(makeContact({ id: 'b', name: 'Bob' }));
    expect(onUpdate).toHaveBeenCalledWith('a', { notes: 'met at expo' });
    expect(field('备注')).toHaveValue('');
    expect(screen.getByLabelText('姓名')).toHaveValue('Bob');
  });

  it('shows a birthday stored in another form and keeps it when the field is merely visited', async () => {
    const { user, onUpdate } = setup(makeContact({ id: 'a', birthday: '5月3日' }));
    expect(field('生日')).toHaveValue('5月3日');
    await user.click(field('生日'));
    await user.click(field('城市'));
    expect(onUpdate).not.toHaveBeenCalled();
  });
});

describe('reminder', () => {
  it('switches on with 30 days when there is no entry', async () => {
    const { user, onReminder } = setup(ann);
    expect(screen.queryByLabelText('提醒频率')).not.toBeInTheDocument();
    await user.click(screen.getByRole('switch', { name: '定期提醒联系' }));
    expect(onReminder).toHaveBeenCalledWith('a', { frequency_days: 30, enabled: 1 });
  });

  it('switches off with the current frequency and sends a chosen frequency enabled', async () => {
    const { user, onReminder } = setup(ann, { reminder: { frequency_days: 14, enabled: 1 } });
    await user.selectOptions(screen.getByLabelText('提醒频率'), '60');
    expect(onReminder).toHaveBeenLastCalledWith('a', { frequency_days: 60, enabled: 1 });
    await user.click(screen.getByRole('switch', { name: '定期提醒联系' }));
    expect(onReminder).toHaveBeenLastCalledWith('a', { frequency_days: 14, enabled: 0 });
  });

  it('shows a stored frequency outside the five choices as it is', () => {
    setup(ann, { reminder: { frequency_days: 45, enabled: 1 } });
    expect(screen.getByLabelText('提醒频率')).toHaveDisplayValue('45');
    expect(screen.getByText('天提醒一次（桌面通知 · 邮件 · 手机推送）')).toBeInTheDocument();
  });
});

describe('relationship tiles', () => {
  const ago = (ms: number) => new Date(Date.now() - ms).toISOString();
  it.each([
    ['无记录', null, false],
    ['今天', ago(3_600_000), false],
    ['89 天前', ago(89 * dayMs + 3_600_000), false],
    ['90 天前', ago(90 * dayMs + 3_600_000), true],
  ])('last contact reads %s', (text, stamp, red) => {
    setup(makeContact({ id: 'a', last_contact_at: stamp, met_at: null }));
    const value = screen.getByText(text);
    expect(value.classList.contains('dp-warn')).toBe(red);
    expect(within(screen.getByText('认识于').parentElement!).getByText('—')).toBeInTheDocument();
  });
});

describe('AI', () => {
  it('shows the trimmed summary with a regenerate button', async () => {
    const ai = fakeAi({ summary: vi.fn(async (): Promise<AiResult> => ({ ok: true, data: { text: '  老朋友 ' } })) });
    const { user } = setup(ann, { ai });
    await user.click(screen.getByRole('button', { name: '✦ AI 概括这段关系' }));
    expect(await screen.findByText('老朋友')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '重新生成' })).toBeInTheDocument();
  });

  it.each([
    ['unauth', '登录后即可使用 AI'],
    ['rate_limit', '今日 AI 额度已用完'],
    ['error', 'AI 暂时不可用'],
  ] as const)('reports a %s summary failure in the box', async (reason, text) => {
    const ai = fakeAi({ summary: vi.fn(async (): Promise<AiResult> => ({ ok: false, reason })) });
    const { user } = setup(ann, { ai });
    await user.click(screen.getByRole('button', { name: '✦ AI 概括这段关系' }));
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '重新生成' })).toBeInTheDocument();
  });

  it('fills only the empty tags, in one save, and shows the new values', async () => {
    const contact = makeContact({ id: 'a', name: 'Ann', company: 'Acme', industry: '教育' });
    const ai = fakeAi({
      classify: vi.fn(async (): Promise<AiResult> => ({
        ok: true,
        data: { industry: '金融', tags: ['投资', '人脉', '校友'] },
      })),
    });
    const { user, onUpdate, show } = setup(contact, { ai });
    // Like the shell, apply the saved fields to the shown contact at once.
    onUpdate.mockImplementation((_id: string, patch: Partial<Contact>) => show({ ...contact, ...patch }));
    await user.click(screen.getByRole('button', { name: '✦ AI 补全行业 / 标签' }));
    expect(ai.classify).toHaveBeenCalledWith('Ann', 'Acme', undefined);
    expect(onUpdate).toHaveBeenCalledTimes(1);
    expect(onUpdate).toHaveBeenCalledWith('a', { resource_tags: '投资、人脉、校友' });
    expect(field('资源标签')).toHaveValue('投资、人脉、校友');
    expect(field('行业')).toHaveValue('教育');
    expect(screen.queryByRole('button', { name: /AI 补全/ })).not.toBeInTheDocument();
  });

  it('saves nothing when the guess brings nothing usable', async () => {
    const { user, onUpdate } = setup(ann);
    await user.click(screen.getByRole('button', { name: '✦ AI 补全行业 / 标签' }));
    expect(await screen.findByRole('button', { name: '✦ AI 补全行业 / 标签' })).toBeEnabled();
    expect(onUpdate).not.toHaveBeenCalled();
  });
});

describe('card', () => {
  it('has no card without a contact', () => {
    setup(null);
    expect(screen.queryByRole('complementary')).not.toBeInTheDocument();
  });

  it('logs an interaction and closes from the footer and the close button', async () => {
    const { user, onLog, onClose } = setup(ann);
    expect(screen.getByText('CTO · Acme')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: '✓ 记一次联系' }));
    expect(onLog).toHaveBeenCalledWith('a');
    await user.click(screen.getByRole('button', { name: '关闭' }));
    expect(onClose).toHaveBeenCalled();
  });
});
