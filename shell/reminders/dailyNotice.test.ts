import { describe, expect, it, test } from 'vitest';
import type { DueContact, DueEntry } from '../../insights/due';
import { defaultNoticeSettings, noticeText, planNotice, type NoticeLog, type NoticeSettings } from './dailyNotice';

const utc = () => 0;
const shanghai = () => 480;
const at = (iso: string) => Date.parse(iso);
const entry = (id: string, name = id): DueEntry<DueContact> => ({
  contact: { id, name, last_contact_at: null },
  overdueDays: 0,
});

/** A fake clock run through a day: the scheduler is asked every few minutes, as the app does. */
function runDay(opts: {
  from: string;
  to: string;
  settings?: NoticeSettings;
  due: (nowMs: number) => DueEntry<DueContact>[];
  onDueList?: (nowMs: number) => boolean;
  log?: NoticeLog | null;
  zone?: () => number;
}) {
  const sent: { at: string; ids: string[] }[] = [];
  let log = opts.log ?? null;
  for (let now = at(opts.from); now <= at(opts.to); now += 5 * 60_000) {
    const plan = planNotice({
      nowMs: now,
      settings: opts.settings ?? defaultNoticeSettings,
      due: opts.due(now),
      onDueList: opts.onDueList?.(now) ?? false,
      log,
      zone: opts.zone ?? utc,
    });
    log = plan.log;
    if (plan.notify.length) sent.push({ at: new Date(now).toISOString(), ids: plan.notify.map((c) => c.id) });
  }
  return { sent, log };
}

describe('the daily notice', () => {
  it('is sent once, at 09:00 local by default, for everyone due', () => {
    const { sent } = runDay({
      from: '2026-06-08T06:00:00.000Z',
      to: '2026-06-08T23:55:00.000Z',
      due: () => [entry('a'), entry('b')],
    });
    expect(sent).toEqual([{ at: '2026-06-08T09:00:00.000Z', ids: ['a', 'b'] }]);
  });

  it('follows the local day and the time the user set', () => {
    const { sent } = runDay({
      from: '2026-06-07T20:00:00.000Z',
      to: '2026-06-08T12:00:00.000Z',
      settings: { enabled: true, time: '07:30' },
      due: () => [entry('a')],
      zone: shanghai,
    });
    // 07:30 in Shanghai is 23:30 UTC the day before.
    expect(sent.map((s) => s.at)).toEqual(['2026-06-07T23:30:00.000Z']);
  });

  it('is sent at start when the time has passed, and not again after a restart that day', () => {
    const first = runDay({ from: '2026-06-08T15:00:00.000Z', to: '2026-06-08T15:10:00.000Z', due: () => [entry('a')] });
    expect(first.sent.map((s) => s.at)).toEqual(['2026-06-08T15:00:00.000Z']);
    const restarted = runDay({
      from: '2026-06-08T18:00:00.000Z',
      to: '2026-06-08T23:55:00.000Z',
      due: () => [entry('a')],
      log: first.log,
    });
    expect(restarted.sent).toEqual([]);
  });

  it('comes again the next day for whoever is still due', () => {
    const { sent } = runDay({
      from: '2026-06-08T08:00:00.000Z',
      to: '2026-06-09T10:00:00.000Z',
      due: () => [entry('a')],
    });
    expect(sent.map((s) => s.at)).toEqual(['2026-06-08T09:00:00.000Z', '2026-06-09T09:00:00.000Z']);
  });

  it('sends nothing when switched off', () => {
    const { sent } = runDay({
      from: '2026-06-08T00:00:00.000Z',
      to: '2026-06-08T23:55:00.000Z',
      settings: { enabled: false, time: '09:00' },
      due: () => [entry('a')],
    });
    expect(sent).toEqual([]);
  });

  it('waits for someone to be due (a first load, a sync), then announces them once', () => {
    const { sent } = runDay({
      from: '2026-06-08T08:00:00.000Z',
      to: '2026-06-08T23:55:00.000Z',
      due: (now) => (now >= at('2026-06-08T13:02:00.000Z') ? [entry('late')] : []),
    });
    expect(sent).toEqual([{ at: '2026-06-08T13:05:00.000Z', ids: ['late'] }]);
  });

  it('sends nothing while the user is on the due list, and nothing for them later that day', () => {
    const { sent } = runDay({
      from: '2026-06-08T08:00:00.000Z',
      to: '2026-06-08T23:55:00.000Z',
      due: () => [entry('a')],
      onDueList: (now) => now < at('2026-06-08T09:30:00.000Z'),
    });
    expect(sent).toEqual([]);
  });

  it('never sends the same day again for a contact already notified', () => {
    const log: NoticeLog = { day: Math.floor(at('2026-06-08T00:00:00.000Z') / 86_400_000), notified: ['a'] };
    const { sent } = runDay({
      from: '2026-06-08T09:00:00.000Z',
      to: '2026-06-08T12:00:00.000Z',
      due: () => [entry('a')],
      log,
    });
    expect(sent).toEqual([]);
  });
});

describe('the notice text', () => {
  test.each([
    [['林小雨'], '该联系了：林小雨'],
    [['林小雨', '王磊', '陈晨'], '该联系了：林小雨、王磊、陈晨'],
    [['a', 'b', 'c', 'd'], '4 位联系人该联系了'],
  ])('%j reads %s', (names, body) => {
    expect(noticeText(names.map((name) => ({ name })))).toEqual({ title: 'Tenvra 提醒', body });
  });

  it('names a contact without a name with a dash', () => {
    expect(noticeText([{ name: '' }]).body).toBe('该联系了：—');
  });
});
