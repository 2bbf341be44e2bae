import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { Contact } from '../data/records';
import { contactSequence } from '../test/fixtures';
import type { DueEntry } from './due';
import { InsightsView } from './InsightsView';
import { controlledAi, httpFailure } from './testAi';

const dayMs = 86_400_000;
const contact = contactSequence();
const daysAgo = (d: number) => new Date(Date.now() - d * dayMs - 60_000).toISOString();

const lei = contact({
  name: '李雷',
  strength: 88,
  role: '产品经理',
  company: '星河科技',
  last_contact_at: daysAgo(97),
});
const mei = contact({ name: '韩梅梅', strength: 40 });
const people = [lei, mei];

function show(contacts: Contact[] = people) {
  const { ai, calls } = controlledAi();
  const onSelect = vi.fn();
  const onLog = vi.fn();
  const view = render(<InsightsView contacts={contacts} onSelect={onSelect} onLog={onLog} ai={ai} />);
  return { ai, calls, onSelect, onLog, view };
}

const weeklyCard = () => within(screen.getByRole('region', { name: '本周该联系谁' }));
const picks = (names: string[]) => ({
  picks: names.map((name) => ({ name, reason: `${name}的理由`, opener: `${name}的开场白` })),
});

async function choose(calls: ReturnType<typeof controlledAi>['calls'], at: number) {
  await waitFor(() => expect(calls).toHaveLength(at + 1));
  return calls[at];
}

describe('InsightsView weekly picks', () => {
  it('goes idle → busy → three picks, buttons only for known names', async () => {
    const { calls } = show();
    const card = weeklyCard();
    expect(card.getByText(/挑出本周最该主动维护的 3 个人/)).toBeInTheDocument();
    expect(card.queryByText('重新生成')).toBeNull();

    fireEvent.click(card.getByRole('button', { name: 'AI 挑选' }));
    expect(card.getByText('AI 正在分析你的关系网络…')).toBeInTheDocument();
    expect(card.queryByRole('button', { name: 'AI 挑选' })).toBeNull();
    const call = await choose(calls, 0);
    expect(call.body).toMatchObject({ task: 'weekly' });
    expect(call.body.contacts).toHaveLength(2);

    await act(async () => call.reply(picks(['李雷', '陌生人', '韩梅梅', '第四', '第五'])));
    expect(card.getAllByRole('listitem')).toHaveLength(3);
    expect(card.getByText('“陌生人的开场白”')).toBeInTheDocument();
    expect(card.queryByText('第四')).toBeNull();
    expect(card.getAllByRole('button', { name: '✦ AI 起草问候' })).toHaveLength(2);
    const stranger = card.getByText('陌生人').closest('li')!;
    expect(within(stranger).queryByRole('button')).toBeNull();
    expect(card.getByText('重新生成')).toBeInTheDocument();
  });

  it('a failed regeneration shows its error above the earlier picks', async () => {
    const { calls } = show();
    fireEvent.click(weeklyCard().getByRole('button', { name: 'AI 挑选' }));
    await act(async () => (await choose(calls, 0)).reply(picks(['李雷'])));

    fireEvent.click(weeklyCard().getByText('重新生成'));
    expect(weeklyCard().queryByText('李雷')).toBeNull(); // hidden while busy
    await act(async () => (await choose(calls, 1)).fail(httpFailure(429)));

    const error = weeklyCard().getByText('今日额度已用完');
    const pick = weeklyCard().getByText('李雷');
    expect(error.compareDocumentPosition(pick) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
  });

  it.each([
    [httpFailure(401), '登录后即可使用'],
    [httpFailure(500), 'AI 暂时不可用'],
  ])('a first failure shows its text and offers 重新生成', async (failure, text) => {
    const { calls } = show();
    fireEvent.click(weeklyCard().getByRole('button', { name: 'AI 挑选' }));
    await act(async () => (await choose(calls, 0)).fail(failure));
    expect(weeklyCard().getByText(text)).toBeInTheDocument();
    expect(weeklyCard().getByText('重新生成')).toBeInTheDocument();
  });

  it('an empty answer says there are too few contacts', async () => {
    const { calls } = show();
    fireEvent.click(weeklyCard().getByRole('button', { name: 'AI 挑选' }));
    await act(async () => (await choose(calls, 0)).reply({}));
    expect(weeklyCard().getByText('暂无建议，联系人还不够多')).toBeInTheDocument();
  });

  it('comes back idle after leaving the view', async () => {
    const { calls, view } = show();
    fireEvent.click(weeklyCard().getByRole('button', { name: 'AI 挑选' }));
    await act(async () => (await choose(calls, 0)).reply(picks(['李雷'])));
    view.unmount();
    show();
    expect(weeklyCard().getByRole('button', { name: 'AI 挑选' })).toBeInTheDocument();
    expect(weeklyCard().queryByText('李雷')).toBeNull();
  });

  it('a pick opens the assistant for the matching contact, which logs through onLog', async () => {
    const { calls, onLog } = show();
    fireEvent.click(weeklyCard().getByRole('button', { name: 'AI 挑选' }));
    await act(async () => (await choose(calls, 0)).reply(picks(['韩梅梅'])));
    fireEvent.click(weeklyCard().getByRole('button', { name: '✦ AI 起草问候' }));

    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByText('给 韩梅梅 的问候')).toBeInTheDocument();
    await act(async () => (await choose(calls, 1)).reply({ text: '好久不见' }));
    fireEvent.click(within(dialog).getByRole('button', { name: '✓ 记为已联系' }));
    expect(onLog).toHaveBeenCalledWith(mei.id);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('InsightsView figures and maintenance list', () => {
  it('shows zeros and the all-clear line for no contacts', () => {
    show([]);
    for (const label of ['总联系人', '强关系', '平均强度', '久未联系']) {
      expect(screen.getByText(label).parentElement).toHaveTextContent(new RegExp(`${label}0`));
    }
    expect(screen.getByText('没有久未联系的强关系 👍')).toBeInTheDocument();
  });

  it('lists a quiet strong contact with its day badge and quick actions', async () => {
    const { onSelect, onLog, calls } = show();
    const list = within(screen.getByRole('region', { name: '该维护的关系' }));
    // A list of rows, each a list item holding buttons, not buttons posing as list items.
    const row = list.getByRole('listitem');
    expect(list.getAllByRole('listitem')).toHaveLength(1);
    expect(within(row).getByRole('button', { name: /李雷/ })).toHaveTextContent('产品经理 · 星河科技');
    expect(row).toHaveTextContent('97 天');
    expect(list.queryByText('韩梅梅')).toBeNull();

    fireEvent.click(within(row).getByRole('button', { name: '✓ 记联系' }));
    expect(onLog).toHaveBeenCalledWith(lei.id);
    expect(onSelect).not.toHaveBeenCalled();

    fireEvent.click(within(row).getByRole('button', { name: '✦ AI 起草' }));
    expect(onSelect).not.toHaveBeenCalled();
    expect(within(screen.getByRole('dialog')).getByText('给 李雷 的问候')).toBeInTheDocument();
    await choose(calls, 0);
    fireEvent.click(screen.getByRole('button', { name: '关闭' }));
    expect(screen.queryByRole('dialog')).toBeNull();

    fireEvent.click(list.getByText('李雷'));
    expect(onSelect).toHaveBeenCalledTimes(1);
    expect(onSelect).toHaveBeenCalledWith(lei);
    // The contact's button is the keyboard's way in.
    within(row).getByRole('button', { name: /李雷/ }).focus();
    await userEvent.keyboard('{Enter}');
    expect(onSelect).toHaveBeenCalledTimes(2);
  });

  it('drops the row once the shell hands back the logged contact', () => {
    const { view, onSelect, onLog, ai } = show();
    const logged = { ...lei, last_contact_at: new Date().toISOString(), interaction_count: 1 };
    view.rerender(<InsightsView contacts={[logged, mei]} onSelect={onSelect} onLog={onLog} ai={ai} />);
    expect(screen.getByText('没有久未联系的强关系 👍')).toBeInTheDocument();
  });
});

describe('InsightsView due list', () => {
  const due: DueEntry<Contact>[] = [
    { contact: lei, overdueDays: 4 },
    { contact: mei, overdueDays: 0 },
  ];

  it('lists the due contacts as given, most overdue first, with how long they have waited', () => {
    const onLog = vi.fn();
    const onSelect = vi.fn();
    render(<InsightsView contacts={people} onSelect={onSelect} onLog={onLog} due={due} ai={controlledAi().ai} />);
    const card = within(screen.getByRole('region', { name: '该联系了' }));
    const rows = [...card.getByRole('list').children] as HTMLElement[];
    expect(rows.map((r) => r.textContent)).toEqual([
      '李李雷产品经理 · 星河科技逾期 4 天✓ 记一次联系',
      '韩韩梅梅—今天到期✓ 记一次联系',
    ]);

    fireEvent.click(within(rows[1]).getByRole('button', { name: '✓ 记一次联系' }));
    expect(onLog).toHaveBeenCalledWith(mei.id);
    expect(onSelect).not.toHaveBeenCalled();

    fireEvent.click(rows[0]);
    expect(onSelect).toHaveBeenCalledWith(lei);
  });

  it('says so when nobody is due, and offers the notice settings only where it can notify', () => {
    const onNotice = vi.fn();
    const { rerender } = render(
      <InsightsView contacts={people} onSelect={vi.fn()} onLog={vi.fn()} ai={controlledAi().ai} />,
    );
    const card = within(screen.getByRole('region', { name: '该联系了' }));
    expect(card.getByText('没有到期的提醒')).toBeInTheDocument();
    expect(card.queryByLabelText('通知时间')).toBeNull();

    rerender(
      <InsightsView
        contacts={people}
        onSelect={vi.fn()}
        onLog={vi.fn()}
        notice={{ enabled: true, time: '09:00' }}
        onNotice={onNotice}
        ai={controlledAi().ai}
      />,
    );
    fireEvent.change(card.getByLabelText('通知时间'), { target: { value: '07:45' } });
    expect(onNotice).toHaveBeenLastCalledWith({ enabled: true, time: '07:45' });
    fireEvent.click(card.getByRole('checkbox', { name: '桌面通知' }));
    expect(onNotice).toHaveBeenLastCalledWith({ enabled: false, time: '09:00' });
  });
});
