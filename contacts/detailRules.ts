import type { AiReason } from '../insights/aiClient';
import { daysSince, type CatColor, type Contact, type ContactPatch, type ReminderSetting } from '../data/records';

/** Fields edited one line each in the profile section (notes has its own area). */
export type ProfileFieldName =
  'birthday' | 'phone' | 'city' | 'industry' | 'role' | 'company' | 'email' | 'preferences' | 'resource_tags' | 'notes';

/**
 * What leaving a profile field saves: the trimmed text, null when emptied, nothing when it
 * matches the stored value (null read as empty).
 */
export function profileFieldPatch(
  field: ProfileFieldName,
  typed: string,
  current: string | null | undefined,
): ContactPatch | null {
  const t = typed.trim();
  if (t === (current ?? '')) return null;
  return { [field]: t === '' ? null : t };
}

/** What leaving the name line saves: a non-empty trimmed name that differs; never an empty name. */
export function namePatch(typed: string, current: string | null | undefined): ContactPatch | null {
  const t = typed.trim();
  if (!t || t === (current ?? '')) return null;
  return { name: t };
}

/** A calendar date as a date field edits it. */
export function isCalendarDate(value: string | null | undefined): boolean {
  return !!value && /^\d{4}-\d{2}-\d{2}$/.test(value);
}

export const overdueDays = 90;

/**
 * Whole days since the last logged interaction, null when none is recorded (or its time
 * is unreadable). A time slightly ahead, from another device's clock, counts as today,
 * as it does on the star map.
 */
export function lastContactDays(stamp: string | null | undefined, nowMs = Date.now()): number | null {
  if (!stamp || Number.isNaN(Date.parse(stamp))) return null;
  return Math.max(0, daysSince(stamp, nowMs));
}

/** The "最近联系" tile. */
export function lastContactText(days: number | null): string {
  if (days === null) return '无记录';
  if (days === 0) return '今天';
  return `${days} 天前`;
}

export function isOverdue(days: number | null): boolean {
  return days !== null && days >= overdueDays;
}

export const reminderFrequencies = [7, 14, 30, 60, 90] as const;

const defaultFrequency = 30;

export function reminderOn(reminder: ReminderSetting | null | undefined): boolean {
  return !!reminder && !!reminder.enabled;
}

export function reminderFrequency(reminder: ReminderSetting | null | undefined): number {
  return reminder ? reminder.frequency_days : defaultFrequency;
}

/** The five choices, plus a stored frequency outside them so it shows as it is. */
export function frequencyChoices(frequency: number): number[] {
  const choices: number[] = [...reminderFrequencies];
  if (!choices.includes(frequency)) choices.push(frequency);
  return choices.sort((a, b) => a - b);
}

/** The setting a click on the switch sends: the same frequency, the opposite state. */
export function switchedReminder(reminder: ReminderSetting | null | undefined): ReminderSetting {
  return { frequency_days: reminderFrequency(reminder), enabled: reminderOn(reminder) ? 0 : 1 };
}

export const defaultAccent = '#c9953a';

export function accentColor(contact: Pick<Contact, 'category_id'>, catColor: CatColor): string {
  return (contact.category_id && catColor[contact.category_id]) || defaultAccent;
}

export function summaryFailureText(reason: AiReason): string {
  switch (reason) {
    case 'unauth':
      return '登录后即可使用 AI';
    case 'rate_limit':
      return '今日 AI 额度已用完';
    default:
      return 'AI 暂时不可用';
  }
}

/** The trimmed summary text of a reply; empty when the reply has none. */
export function summaryText(data: unknown): string {
  const text = (data as { text?: unknown } | null | undefined)?.text;
  return typeof text === 'string' ? text.trim() : '';
}

/** The fill button shows while either field is still empty. */
export function canFill(contact: Pick<Contact, 'industry' | 'resource_tags'>): boolean {
  return !contact.industry || !contact.resource_tags;
}

/** Arguments of the industry and tag guess: company and role only when present. */
export function classifyArgs(contact: Pick<Contact, 'name' | 'company' | 'role'>): [string, string?, string?] {
  return [contact.name, contact.company || undefined, contact.role || undefined];
}

/** Fields an AI guess fills; only fields that are still empty, never a value the user entered. */
export function fillPatch(contact: Pick<Contact, 'industry' | 'resource_tags'>, data: unknown): ContactPatch | null {
  const reply = (data ?? {}) as { industry?: unknown; tags?: unknown };
  const patch: ContactPatch = {};
  const industry = typeof reply.industry === 'string' ? reply.industry.trim() : '';
  if (industry && !contact.industry) patch.industry = industry;
  const tags = Array.isArray(reply.tags)
    ? reply.tags
        .filter((tag): tag is string => typeof tag === 'string')
        .map((tag) => tag.trim())
        .filter(Boolean)
    : [];
  if (tags.length && !contact.resource_tags) patch.resource_tags = tags.join('、');
  return Object.keys(patch).length ? patch : null;
}
