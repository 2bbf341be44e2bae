import { describe, expect, it } from 'vitest';
import {
  accentColor,
  classifyArgs,
  fillPatch,
  frequencyChoices,
  isOverdue,
  lastContactDays,
  lastContactText,
  namePatch,
  profileFieldPatch,
  summaryFailureText,
  switchedReminder,
} from './detailRules';

describe('leaving a profile field', () => {
  it.each([
    ['unchanged text', 'Shanghai', 'Shanghai', null],
    ['blanks around unchanged text', '  Shanghai ', 'Shanghai', null],
    ['empty over null', '', null, null],
    ['blanks over null', '   ', null, null],
    ['cleared', '', 'Shanghai', { city: null }],
    ['cleared to blanks', '  ', 'Shanghai', { city: null }],
    ['changed, trimmed', ' Beijing ', 'Shanghai', { city: 'Beijing' }],
    ['new over null', 'Beijing', null, { city: 'Beijing' }],
  ])('%s', (_case, typed, current, patch) => {
    expect(profileFieldPatch('city', typed, current)).toEqual(patch);
  });
});

describe('leaving the name', () => {
  it.each([
    ['blank', '   ', 'Ann', null],
    ['empty', '', 'Ann', null],
    ['unchanged after trimming', ' Ann ', 'Ann', null],
    ['renamed', ' Anna ', 'Ann', { name: 'Anna' }],
  ])('%s', (_case, typed, current, patch) => {
    expect(namePatch(typed, current)).toEqual(patch);
  });
});

describe('last contact tile', () => {
  const nowMs = Date.parse('2026-03-10T12:00:00.000Z');
  const ago = (hours: number) => new Date(nowMs - hours * 3_600_000).toISOString();

  it.each([
    ['no record', null, '无记录', false],
    ['an unreadable time', 'yesterday-ish', '无记录', false],
    ['23 hours ago', ago(23), '今天', false],
    ['3 hours ahead (another clock)', ago(-3), '今天', false],
    ['2 days ahead', ago(-48), '今天', false],
    ['89 days ago', ago(89 * 24), '89 天前', false],
    ['90 days ago', ago(90 * 24), '90 天前', true],
  ])('%s', (_case, stamp, text, red) => {
    const days = lastContactDays(stamp, nowMs);
    expect(lastContactText(days)).toBe(text);
    expect(isOverdue(days)).toBe(red);
  });
});

describe('reminder', () => {
  it('switching on without an entry uses 30 days; switching off keeps the frequency', () => {
    expect(switchedReminder(undefined)).toEqual({ frequency_days: 30, enabled: 1 });
    expect(switchedReminder({ frequency_days: 45, enabled: 1 })).toEqual({ frequency_days: 45, enabled: 0 });
    expect(switchedReminder({ frequency_days: 14, enabled: 0 })).toEqual({ frequency_days: 14, enabled: 1 });
  });

  it('offers the five choices and shows a stored value outside them in order', () => {
    expect(frequencyChoices(30)).toEqual([7, 14, 30, 60, 90]);
    expect(frequencyChoices(45)).toEqual([7, 14, 30, 45, 60, 90]);
  });
});

it('accent is the category colour when known, else gold', () => {
  expect(accentColor({ category_id: 'k' }, { k: '#34c759' })).toBe('#34c759');
  expect(accentColor({ category_id: 'missing' }, {})).toBe('#c9953a');
  expect(accentColor({ category_id: null }, {})).toBe('#c9953a');
});

it.each([
  ['unauth', '登录后即可使用 AI'],
  ['rate_limit', '今日 AI 额度已用完'],
  ['error', 'AI 暂时不可用'],
] as const)('summary failure %s reads %s', (reason, text) => {
  expect(summaryFailureText(reason)).toBe(text);
});

describe('AI fill', () => {
  it('sends company and role only when present', () => {
    expect(classifyArgs({ name: 'Ann', company: '', role: null })).toEqual(['Ann', undefined, undefined]);
    expect(classifyArgs({ name: 'Ann', company: 'Acme', role: 'CTO' })).toEqual(['Ann', 'Acme', 'CTO']);
  });

  it.each([
    [
      'fills both empty fields',
      { industry: null, resource_tags: null },
      { industry: '金融', tags: ['a', 'b', 'c'] },
      { industry: '金融', resource_tags: 'a、b、c' },
    ],
    [
      'keeps an industry the user entered',
      { industry: '教育', resource_tags: '' },
      { industry: '金融', tags: ['a', 'b', 'c'] },
      { resource_tags: 'a、b、c' },
    ],
    [
      'keeps tags the user entered',
      { industry: null, resource_tags: 'x' },
      { industry: '金融', tags: ['a'] },
      { industry: '金融' },
    ],
    ['nothing usable', { industry: null, resource_tags: null }, { industry: '  ', tags: [] }, null],
    ['a reply without the fields', { industry: null, resource_tags: null }, 'plain text', null],
    ['a null reply', { industry: null, resource_tags: null }, null, null],
  ])('%s', (_case, contact, data, patch) => {
    expect(fillPatch(contact, data)).toEqual(patch);
  });
});
