// Headline figures and distributions of the insights page, derived from the contact list alone.
import { daysSince, type Contact } from '../data/records';

export type InsightContact = Pick<
  Contact,
  'id' | 'name' | 'role' | 'company' | 'industry' | 'strength' | 'last_contact_at'
>;

export interface IndustryCount {
  industry: string;
  count: number;
}

export interface StaleEntry<C extends InsightContact = Contact> {
  contact: C;
  days: number;
}

export interface StrengthTier {
  label: string;
  color: string;
  count: number;
}

export interface InsightStats<C extends InsightContact = Contact> {
  total: number;
  strong: number;
  avg: number;
  staleTotal: number;
  topIndustries: IndustryCount[];
  maxInd: number;
  stale: StaleEntry<C>[];
  dist: StrengthTier[];
  /** Contact by name; with duplicate names the last one in the list wins. */
  byName: Map<string, C>;
}

export const strongThreshold = 70;
export const staleTotalDays = 90;
export const maintainDays = 60;
export const maintainMinStrength = 50;
export const unknownIndustry = '未知';
const maxIndustries = 8;
const maxStale = 6;

const tierDefs = [
  { label: '核心', color: '#e0504f', min: 75 },
  { label: '中坚', color: '#d48a20', min: 50 },
  { label: '较弱', color: '#4aa3df', min: -Infinity },
] as const;

/** Stored rows from older clients may lack a strength; count those as 0 rather than poisoning sums. */
function strengthOf(c: InsightContact): number {
  return Number.isFinite(c.strength) ? c.strength : 0;
}

function industryOf(c: InsightContact): string {
  return c.industry && c.industry.trim() ? c.industry : unknownIndustry;
}

function countIndustries(contacts: readonly InsightContact[]): IndustryCount[] {
  const counts = new Map<string, number>();
  for (const c of contacts) {
    const key = industryOf(c);
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  // Map keeps first-seen order and sort is stable, so equal counts stay in list order.
  return [...counts]
    .map(([industry, count]) => ({ industry, count }))
    .sort((a, b) => b.count - a.count)
    .slice(0, maxIndustries);
}

function tierIndex(strength: number): number {
  return tierDefs.findIndex((t) => strength >= t.min);
}

export function computeInsights<C extends InsightContact>(
  contacts: readonly C[],
  nowMs: number = Date.now(),
): InsightStats<C> {
  const total = contacts.length;
  let strong = 0;
  let sum = 0;
  let staleTotal = 0;
  const tierCounts = tierDefs.map(() => 0);
  const quiet: StaleEntry<C>[] = [];
  const byName = new Map<string, C>();

  for (const contact of contacts) {
    const strength = strengthOf(contact);
    sum += strength;
    if (strength >= strongThreshold) strong += 1;
    tierCounts[tierIndex(strength)] += 1;

    const days = daysSince(contact.last_contact_at, nowMs);
    if (days >= staleTotalDays) staleTotal += 1;
    if (days >= maintainDays && strength >= maintainMinStrength) quiet.push({ contact, days });

    if (contact.name) byName.set(contact.name, contact);
  }

  const topIndustries = countIndustries(contacts);
  return {
    total,
    strong,
    avg: total === 0 ? 0 : Math.round(sum / total),
    staleTotal,
    topIndustries,
    maxInd: topIndustries[0]?.count ?? 1,
    stale: quiet.sort((a, b) => b.days - a.days).slice(0, maxStale),
    dist: tierDefs.map((t, i) => ({ label: t.label, color: t.color, count: tierCounts[i] })),
    byName,
  };
}
