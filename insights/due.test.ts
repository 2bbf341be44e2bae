import { describe, expect, it, test } from 'vitest';
import type { ReminderSetting } from '../data/records';
import { dueContacts, localDay, overdueText, type DueContact, type ZoneOffset } from './due';

const hours = (n: number) => n * 3_600_000;
const days = (n: number) => n * 86_400_000;
const shanghai: ZoneOffset = () => 8 * 60;
const newYork: ZoneOffset = () => -5 * 60;
const utc: ZoneOffset = () => 0;

const on = (frequency_days: number, updated_at?: string): ReminderSetting => ({
  frequency_days,
  enabled: 1,
  updated_at,
});
const person = (last: string | null): DueContact => ({ id: 'p', name: '林', last_contact_at: last });

describe('the due rule', () => {
  // now, last contact, reminder, zone → days overdue (null: not due)
  test.each<[string, string, string | null, ReminderSetting | undefined, ZoneOffset, number | null]>([
    ['no reminder', '2026-06-15T12:00:00.000Z', '2026-01-01T00:00:00.000Z', undefined, utc, null],
    [
      'reminder off',
      '2026-06-15T12:00:00.000Z',
      '2026-01-01T00:00:00.000Z',
      { frequency_days: 7, enabled: 0 },
      utc,
      null,
    ],
    ['exactly due today', '2026-06-15T08:00:00.000Z', '2026-06-08T20:00:00.000Z', on(7), utc, 0],
    ['one day short', '2026-06-14T23:59:00.000Z', '2026-06-08T00:00:00.000Z', on(7), utc, null],
    ['overdue by three days', '2026-06-18T01:00:00.000Z', '2026-06-08T23:00:00.000Z', on(7), utc, 3],
    // 23:30 in Shanghai on 1 June is 15:30 UTC: the due day is 8 June from Shanghai's midnight.
    ['Shanghai, just after local midnight', '2026-06-07T16:05:00.000Z', '2026-06-01T15:30:00.000Z', on(7), shanghai, 0],
    [
      'Shanghai, just before local midnight',
      '2026-06-07T15:55:00.000Z',
      '2026-06-01T15:30:00.000Z',
      on(7),
      shanghai,
      null,
    ],
    // 20:00 in New York on 1 June is already 2 June in UTC; the local day decides.
    [
      'New York, the evening before the due day',
      '2026-06-08T03:00:00.000Z',
      '2026-06-02T01:00:00.000Z',
      on(7),
      newYork,
      null,
    ],
    ['New York, the morning of the due day', '2026-06-08T12:00:00.000Z', '2026-06-02T01:00:00.000Z', on(7), newYork, 0],
    [
      'never contacted: due from when the reminder was set',
      '2026-06-15T12:00:00.000Z',
      null,
      on(30, '2026-06-10T09:00:00.000Z'),
      utc,
      5,
    ],
    ['never contacted, set today', '2026-06-15T12:00:00.000Z', null, on(30, '2026-06-15T11:00:00.000Z'), utc, 0],
    ['never contacted, time of setting unknown', '2026-06-15T12:00:00.000Z', null, on(30), utc, 0],
    [
      'a last contact in the future (another clock)',
      '2026-06-15T12:00:00.000Z',
      '2026-06-20T00:00:00.000Z',
      on(7),
      utc,
      null,
    ],
    [
      'an unreadable frequency counts as 30 days',
      '2026-06-15T12:00:00.000Z',
      '2026-05-16T12:00:00.000Z',
      on(0),
      utc,
      0,
    ],
  ])('%s', (_name, now, last, setting, zone, overdue) => {
    const due = dueContacts([person(last)], setting ? { p: setting } : {}, Date.parse(now), zone);
    expect(due.map((d) => d.overdueDays)).toEqual(overdue === null ? [] : [overdue]);
  });

  it('lists the most overdue first and keeps the list order among equals', () => {
    const now = Date.parse('2026-06-15T12:00:00.000Z');
    const contact = (id: string, lastDaysAgo: number): DueContact => ({
      id,
      name: id,
      last_contact_at: new Date(now - days(lastDaysAgo)).toISOString(),
    });
    const list = [contact('a', 8), contact('b', 20), contact('c', 3), contact('d', 8)];
    const due = dueContacts(list, { a: on(7), b: on(7), c: on(7), d: on(7) }, now, utc);
    expect(due.map((d) => [d.contact.id, d.overdueDays])).toEqual([
      ['b', 13],
      ['a', 1],
      ['d', 1],
    ]);
  });

  it('reads no reminder from the map prototype', () => {
    const due = dueContacts([{ id: 'toString', name: 'x', last_contact_at: null }], {}, Date.now(), utc);
    expect(due).toEqual([]);
  });

  it('counts days in the local calendar', () => {
    const midnight = Date.parse('2026-06-15T00:00:00.000Z');
    expect(localDay(midnight - hours(1), utc)).toBe(localDay(midnight, utc) - 1);
    expect(localDay(midnight - hours(1), shanghai)).toBe(localDay(midnight, utc));
  });

  test.each([
    [0, '今天到期'],
    [1, '逾期 1 天'],
    [12, '逾期 12 天'],
  ])('overdue %i days reads %s', (n, text) => expect(overdueText(n)).toBe(text));
});
