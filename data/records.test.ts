import { describe, expect, it } from 'vitest';
import { categoryDisplayName, daysSince } from './records';

describe('categoryDisplayName', () => {
  it.each([
    ['a name wins', '客户', 'strong', '客户'],
    ['preset label when unnamed', '', 'strong', '强'],
    ['unknown preset', '', 'vip', '未命名'],
    ['no preset', '', '', '未命名'],
    // Keys every plain object inherits are no presets.
    ['inherited key "constructor"', '', 'constructor', '未命名'],
    ['inherited key "toString"', '', 'toString', '未命名'],
    ['inherited key "__proto__"', '', '__proto__', '未命名'],
  ])('%s', (_case, name, presetKey, shown) => {
    expect(categoryDisplayName({ name, preset_key: presetKey })).toBe(shown);
  });
});

describe('daysSince', () => {
  const nowMs = Date.parse('2026-03-10T12:00:00.000Z');
  const ago = (hours: number) => new Date(nowMs - hours * 3_600_000).toISOString();

  it.each([
    ['nothing', null, -1],
    ['empty', '', -1],
    ['unreadable', 'not a time', -1],
    ['23 hours ago', ago(23), 0],
    ['25 hours ago', ago(25), 1],
    ['less than a day ahead', ago(-3), -1],
  ])('%s', (_case, stamp, days) => {
    expect(daysSince(stamp, nowMs)).toBe(days);
  });
});
