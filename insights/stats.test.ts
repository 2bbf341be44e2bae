import { describe, expect, it, test } from 'vitest';
import type { Contact } from '../data/records';
import { contactSequence } from '../test/fixtures';
import { computeInsights } from './stats';

const nowMs = Date.parse('2026-06-15T12:00:00.000Z');
const dayMs = 86_400_000;
const daysAgo = (days: number) => new Date(nowMs - days * dayMs).toISOString();

const contact = contactSequence();

const stats = (list: Contact[]) => computeInsights(list, nowMs);

describe('computeInsights', () => {
  it('gives zeros and empty lists for no contacts', () => {
    const s = stats([]);
    expect(s).toMatchObject({ total: 0, strong: 0, avg: 0, staleTotal: 0, topIndustries: [], maxInd: 1, stale: [] });
    expect(s.dist.map((t) => [t.label, t.count])).toEqual([
      ['核心', 0],
      ['中坚', 0],
      ['较弱', 0],
    ]);
  });

  test.each([
    [75, '核心'],
    [74, '中坚'],
    [50, '中坚'],
    [49, '较弱'],
  ])('strength %i falls in tier %s', (strength, tier) => {
    const s = stats([contact({ strength })]);
    expect(s.dist.find((t) => t.count === 1)?.label).toBe(tier);
  });

  it('counts strength 70 and above as strong', () => {
    expect(stats([69, 70, 95].map((strength) => contact({ strength }))).strong).toBe(2);
  });

  test.each([
    [[50, 50, 51], 50],
    [[50, 51], 51],
  ])('averages strengths %j to %i, a half rounding up', (strengths, avg) => {
    expect(stats(strengths.map((strength) => contact({ strength }))).avg).toBe(avg);
  });

  test.each([
    ['exactly 90 days', daysAgo(90), 1],
    ['89 days', daysAgo(89), 0],
    ['never contacted', null, 0],
  ])('counts a contact %s out of touch as stale overall: %i', (_, last_contact_at, expected) => {
    expect(stats([contact({ strength: 90, last_contact_at })]).staleTotal).toBe(expected);
  });

  test.each([
    ['60 days, strength 50', 60, 50, true],
    ['59 days, strength 50', 59, 50, false],
    ['60 days, strength 49', 60, 49, false],
    ['no last contact, strength 95', null, 95, false],
  ])('maintenance list with %s: %s', (_, days, strength, listed) => {
    const last_contact_at = days === null ? null : daysAgo(days);
    const s = stats([contact({ strength, last_contact_at })]);
    expect(s.stale.length).toBe(listed ? 1 : 0);
    if (listed) expect(s.stale[0].days).toBe(days);
  });

  it('keeps the six longest-quiet of seven, ties in list order', () => {
    const days = [61, 200, 75, 120, 75, 90, 300];
    const list = days.map((d, i) => contact({ name: `q${i}`, strength: 80, last_contact_at: daysAgo(d) }));
    const s = stats(list);
    expect(s.stale.map((e) => [e.contact.name, e.days])).toEqual([
      ['q6', 300],
      ['q1', 200],
      ['q3', 120],
      ['q5', 90],
      ['q2', 75],
      ['q4', 75],
    ]);
  });

  it('lists the eight largest industries with missing ones grouped as 未知', () => {
    const industries: (string | null)[] = [
      '金融',
      '金融',
      '金融',
      null,
      '',
      '  ',
      '教育',
      '教育',
      '医疗',
      '医疗',
      '法律',
      '设计',
      '零售',
      '媒体',
      '能源',
    ];
    const s = stats(industries.map((industry) => contact({ industry })));
    expect(s.topIndustries).toEqual([
      { industry: '金融', count: 3 },
      { industry: '未知', count: 3 },
      { industry: '教育', count: 2 },
      { industry: '医疗', count: 2 },
      { industry: '法律', count: 1 },
      { industry: '设计', count: 1 },
      { industry: '零售', count: 1 },
      { industry: '媒体', count: 1 },
    ]);
    expect(s.maxInd).toBe(3);
  });

  it('indexes names with the last duplicate winning and skips nameless contacts', () => {
    const first = contact({ name: '王芳' });
    const second = contact({ name: '王芳' });
    const s = stats([first, contact({ name: '' }), second]);
    expect(s.byName.get('王芳')).toBe(second);
    expect(s.byName.has('')).toBe(false);
  });
});
