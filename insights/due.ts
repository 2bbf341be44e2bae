// Who is due for contact: a contact whose reminder is on and whose last contact lies the reminder's
// number of days back or more, counted in the user's local calendar days.
import type { Contact, ReminderMap, ReminderSetting } from '../data/records';

const dayMs = 86_400_000;
const fallbackFrequency = 30;

/** Minutes east of UTC at an instant; the system's own zone unless a test names one. */
export type ZoneOffset = (ms: number) => number;
export const systemZone: ZoneOffset = (ms) => -new Date(ms).getTimezoneOffset();

/** The local calendar day an instant falls on, as a whole day number (days since 1970-01-01). */
export function localDay(ms: number, zone: ZoneOffset = systemZone): number {
  return Math.floor((ms + zone(ms) * 60_000) / dayMs);
}

export type DueContact = Pick<Contact, 'id' | 'name' | 'last_contact_at'>;

export interface DueEntry<C extends DueContact = Contact> {
  contact: C;
  /** Whole local days past the due day: 0 when it falls due today. */
  overdueDays: number;
}

function stampMs(stamp: string | null | undefined): number | null {
  if (!stamp) return null;
  const ms = Date.parse(stamp);
  return Number.isNaN(ms) ? null : ms;
}

function frequencyOf(setting: ReminderSetting): number {
  const days = Math.floor(Number(setting.frequency_days));
  return Number.isFinite(days) && days > 0 ? days : fallbackFrequency;
}

/**
 * The local day a contact falls due, or null when its reminder is off. Never contacted, it is
 * due from the day the reminder was set (today when that is not known).
 */
export function dueDay(
  contact: DueContact,
  setting: ReminderSetting | null | undefined,
  nowMs: number,
  zone: ZoneOffset = systemZone,
): number | null {
  if (!setting || !Number(setting.enabled)) return null;
  const last = stampMs(contact.last_contact_at);
  if (last !== null) return localDay(last, zone) + frequencyOf(setting);
  const set = stampMs(setting.updated_at);
  return set !== null ? Math.min(localDay(set, zone), localDay(nowMs, zone)) : localDay(nowMs, zone);
}

/** The contacts due today or earlier, most overdue first (equal ones keep the list's order). */
export function dueContacts<C extends DueContact>(
  contacts: readonly C[],
  reminders: ReminderMap,
  nowMs: number = Date.now(),
  zone: ZoneOffset = systemZone,
): DueEntry<C>[] {
  const today = localDay(nowMs, zone);
  const due: DueEntry<C>[] = [];
  for (const contact of contacts) {
    const setting = Object.hasOwn(reminders, contact.id) ? reminders[contact.id] : undefined;
    const day = dueDay(contact, setting, nowMs, zone);
    if (day !== null && day <= today) due.push({ contact, overdueDays: today - day });
  }
  return due.sort((a, b) => b.overdueDays - a.overdueDays);
}

/** How long a due contact has waited, as the due list says it. */
export function overdueText(overdueDays: number): string {
  return overdueDays <= 0 ? '今天到期' : `逾期 ${overdueDays} 天`;
}
