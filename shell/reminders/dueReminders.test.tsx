import { act, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { contact } from '../../test/fixtures';
import { fakeSource } from '../test-support/fakeDataSource';
import { env } from '../test-support/fakeServices';
import { advance, renderShell } from '../test-support/renderShell';
import { noticeActivatedEvent } from './desktopNotice';

vi.mock('../services', () => import('../test-support/fakeServices'));
vi.mock('../mounts', () => import('../test-support/mountStandIns'));

const dayMs = 86_400_000;
const insightsNav = () => screen.getByRole('button', { name: /洞察/ });
const caption = () => document.querySelector('.shell-caption')?.textContent ?? null;

let invoke: ReturnType<typeof vi.fn>;

beforeEach(() => {
  vi.useFakeTimers({ now: new Date(2026, 5, 15, 8, 0), toFake: ['setTimeout', 'setInterval', 'Date'] });
  env.reset();
  window.localStorage.clear();
  invoke = vi.fn(async () => 'null');
  (globalThis as { __TENVRA__?: unknown }).__TENVRA__ = { invoke };
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  delete (globalThis as { __TENVRA__?: unknown }).__TENVRA__;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function seventhDay() {
  const lastContact = new Date(Date.now() - 7 * dayMs).toISOString();
  env.source = fakeSource({
    contacts: [
      contact({ id: 'ann', name: '林小雨', last_contact_at: lastContact }),
      contact({ id: 'bo', name: '王磊' }),
    ],
    reminders: { ann: { frequency_days: 7, enabled: 1 } },
  });
}

const notices = () => invoke.mock.calls.filter(([cmd]) => cmd === 'plugin:notification|notify');

describe('due reminders in the shell', () => {
  it('counts the due contact beside the navigation and stops counting once it is logged', async () => {
    seventhDay();
    await renderShell();
    expect(within(insightsNav()).getByText('1')).toBeInTheDocument();
    expect(insightsNav()).toHaveTextContent('1 位联系人该联系了');

    fireEvent.click(screen.getByRole('button', { name: 'select 林小雨' }));
    fireEvent.click(screen.getByRole('button', { name: 'log' }));
    await advance();
    expect(insightsNav()).toHaveTextContent(/^洞察$/);
  });

  it('sends one desktop notice at nine, and none again that day or after a restart', async () => {
    seventhDay();
    const first = await renderShell();
    expect(notices()).toEqual([]);

    await advance(61 * 60_000); // 09:01
    expect(notices()).toEqual([['plugin:notification|notify', { title: 'Tenvra 提醒', body: '该联系了：林小雨' }]]);
    await advance(3 * 3_600_000);
    first.unmount();

    await renderShell();
    await advance(60_000);
    expect(notices()).toHaveLength(1);
  });

  it('sends nothing when the user switched the notice off', async () => {
    window.localStorage.setItem('tenvra_reminder_notice', JSON.stringify({ enabled: false, time: '09:00' }));
    seventhDay();
    await renderShell();
    await advance(2 * 3_600_000);
    expect(notices()).toEqual([]);
  });

  it('opens the insights view when the notice is clicked', async () => {
    seventhDay();
    await renderShell();
    expect(caption()).toBeNull();
    act(() => {
      document.dispatchEvent(new CustomEvent(noticeActivatedEvent));
    });
    expect(caption()).toBe('数据洞察');
    expect(screen.getByTestId('insights-view')).toBeInTheDocument();
  });
});
