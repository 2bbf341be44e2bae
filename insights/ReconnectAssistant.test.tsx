import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, test, vi } from 'vitest';
import { contact } from '../test/fixtures';
import { ReconnectAssistant } from './ReconnectAssistant';
import { controlledAi, httpFailure } from './testAi';

const lei = contact({ id: 'c1', name: '李雷', strength: 60 });
const mei = contact({ id: 'c2', name: '韩梅梅', strength: 60 });

function open(props: Partial<Parameters<typeof ReconnectAssistant>[0]> = {}, signedIn = true) {
  const { ai, calls } = controlledAi(signedIn);
  const onClose = vi.fn();
  const onLog = vi.fn();
  const view = render(<ReconnectAssistant contact={lei} onClose={onClose} onLog={onLog} ai={ai} {...props} />);
  return { ai, calls, onClose, onLog, view };
}

const button = (name: RegExp | string) => screen.getByRole('button', { name });
const queryButton = (name: RegExp | string) => screen.queryByRole('button', { name });

afterEach(() => {
  vi.useRealTimers();
});

describe('ReconnectAssistant drafting', () => {
  it('drafts once on open, shows the trimmed text, and redrafts on 换一句', async () => {
    const { calls } = open();
    expect(screen.getByText('正在为你斟酌措辞…')).toBeInTheDocument();
    expect(screen.getByText('给 李雷 的问候')).toBeInTheDocument();
    await waitFor(() => expect(calls).toHaveLength(1));
    expect(calls[0].body).toMatchObject({ task: 'reconnect', contact: { name: '李雷' } });
    expect(button(/换一句/)).toBeDisabled();

    await act(async () => calls[0].reply({ text: '  好久不见，最近还好吗？ \n' }));
    expect(screen.getByText('好久不见，最近还好吗？')).toBeInTheDocument();
    expect(button(/复制/)).toBeEnabled();

    fireEvent.click(button(/换一句/));
    await waitFor(() => expect(calls).toHaveLength(2));
    expect(screen.getByText('正在为你斟酌措辞…')).toBeInTheDocument();
    expect(button(/复制/)).toBeDisabled();
  });

  test.each([
    ['blank text', { text: '   ' }],
    ['no text field', { other: 1 }],
  ])('a reply with %s shows — and keeps 复制 disabled', async (_, reply) => {
    const { calls } = open();
    await waitFor(() => expect(calls).toHaveLength(1));
    await act(async () => calls[0].reply(reply));
    expect(screen.getByText('—')).toBeInTheDocument();
    expect(button(/复制/)).toBeDisabled();
  });

  test.each([
    [429, '今日 AI 额度已用完，明天再来'],
    [401, '登录后即可使用 AI 助手'],
    [500, 'AI 暂时不可用，稍后重试'],
  ])('a %i failure shows its text and hides 复制 and the log button until a retry succeeds', async (status, text) => {
    const { calls } = open();
    await waitFor(() => expect(calls).toHaveLength(1));
    await act(async () => calls[0].fail(httpFailure(status)));
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(queryButton(/复制/)).toBeNull();
    expect(queryButton('✓ 记为已联系')).toBeNull();

    fireEvent.click(button(/换一句/));
    await waitFor(() => expect(calls).toHaveLength(2));
    await act(async () => calls[1].reply({ text: '周末喝杯咖啡？' }));
    expect(screen.getByText('周末喝杯咖啡？')).toBeInTheDocument();
    expect(button(/复制/)).toBeEnabled();
    expect(button('✓ 记为已联系')).toBeInTheDocument();
  });

  it('without a signed-in user says so at once and sends nothing', async () => {
    const { calls } = open({}, false);
    expect(await screen.findByText('登录后即可使用 AI 助手')).toBeInTheDocument();
    expect(calls).toHaveLength(0);
  });

  it('drops the late reply for an earlier contact after switching contact', async () => {
    const { calls, ai, onClose, view } = open();
    await waitFor(() => expect(calls).toHaveLength(1));
    view.rerender(<ReconnectAssistant contact={mei} onClose={onClose} ai={ai} />);
    await waitFor(() => expect(calls).toHaveLength(2));
    expect(screen.getByText('给 韩梅梅 的问候')).toBeInTheDocument();

    await act(async () => calls[1].reply({ text: '给梅梅的话' }));
    await act(async () => calls[0].reply({ text: '给李雷的话' }));
    expect(screen.getByText('给梅梅的话')).toBeInTheDocument();
    expect(screen.queryByText('给李雷的话')).toBeNull();
  });

  it('is not cached: reopening for the same contact drafts again', async () => {
    const { calls, ai, onClose, view } = open();
    await waitFor(() => expect(calls).toHaveLength(1));
    view.unmount();
    render(<ReconnectAssistant contact={lei} onClose={onClose} ai={ai} />);
    await waitFor(() => expect(calls).toHaveLength(2));
  });

  it('names a nameless contact 这位联系人', () => {
    open({ contact: contact({ id: 'c3', name: '', strength: 60 }) });
    expect(screen.getByText('给 这位联系人 的问候')).toBeInTheDocument();
  });
});

describe('ReconnectAssistant actions', () => {
  async function withDraft(props: Parameters<typeof open>[0] = {}) {
    const opened = open(props);
    await waitFor(() => expect(opened.calls).toHaveLength(1));
    await act(async () => opened.calls[0].reply({ text: '好久不见' }));
    return opened;
  }

  it('copies the draft and shows 已复制 for 1.6 s', async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    await withDraft();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });

    await act(async () => fireEvent.click(button(/复制/)));
    expect(writeText).toHaveBeenCalledWith('好久不见');
    expect(button(/已复制/)).toBeInTheDocument();

    act(() => vi.advanceTimersByTime(1599));
    expect(button(/已复制/)).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(button(/^复制$/)).toBeInTheDocument();
  });

  it('ignores a refused clipboard', async () => {
    const writeText = vi.fn().mockRejectedValue(new Error('denied'));
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    await withDraft();
    await act(async () => fireEvent.click(button(/复制/)));
    expect(writeText).toHaveBeenCalled();
    expect(queryButton(/已复制/)).toBeNull();
  });

  it('logs the contact and then closes', async () => {
    const order: string[] = [];
    const onLog = vi.fn(() => order.push('log'));
    const onClose = vi.fn(() => order.push('close'));
    await withDraft({ onLog, onClose });
    fireEvent.click(button('✓ 记为已联系'));
    expect(onLog).toHaveBeenCalledWith('c1');
    expect(order).toEqual(['log', 'close']);
  });

  it('has no log button when the opener passes no log callback', async () => {
    await withDraft({ onLog: undefined });
    expect(screen.getByText('好久不见')).toBeInTheDocument();
    expect(queryButton('✓ 记为已联系')).toBeNull();
  });

  it('closes on Escape anywhere, the backdrop and ✕, but not on clicks inside', async () => {
    const user = userEvent.setup();
    const { onClose } = await withDraft();
    const outside = document.body.appendChild(document.createElement('input'));
    outside.focus();
    await user.keyboard('{Escape}');
    expect(onClose).toHaveBeenCalledTimes(1);
    outside.remove();

    await user.click(screen.getByRole('dialog'));
    await user.click(screen.getByText('好久不见'));
    expect(onClose).toHaveBeenCalledTimes(1);

    await user.click(screen.getByRole('dialog').parentElement!);
    expect(onClose).toHaveBeenCalledTimes(2);
    await user.click(button('关闭'));
    expect(onClose).toHaveBeenCalledTimes(3);
  });

  it('keeps its Escape from also closing what lies underneath', async () => {
    const underneath = vi.fn();
    window.addEventListener('keydown', underneath);
    try {
      const { onClose } = await withDraft();
      fireEvent.keyDown(document.body, { key: 'Escape' });
      expect(onClose).toHaveBeenCalledTimes(1);
      expect(underneath).not.toHaveBeenCalled();
    } finally {
      window.removeEventListener('keydown', underneath);
    }
  });

  it('leaves Escape to a dialog opened above it', async () => {
    const { onClose } = await withDraft();
    const above = document.body.appendChild(document.createElement('div'));
    above.setAttribute('role', 'dialog');
    const field = above.appendChild(document.createElement('input'));
    fireEvent.keyDown(field, { key: 'Escape' });
    expect(onClose).not.toHaveBeenCalled();
    above.remove();
  });
});
