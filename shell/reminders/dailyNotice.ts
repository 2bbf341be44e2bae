// The daily desktop notice of who is due: once a day, at the user's time (09:00 local unless set),
// or at start when that time has passed; never twice for a contact on one day.
import { localDay, systemZone, type DueContact, type DueEntry, type ZoneOffset } from '../../insights/due';

export interface NoticeSettings {
  enabled: boolean;
  /** Local time of day, "HH:MM". */
  time: string;
}

export const defaultNoticeSettings: NoticeSettings = { enabled: true, time: '09:00' };

/** What was settled on one local day: the day's notice is done, and whom it covered. */
export interface NoticeLog {
  day: number;
  notified: string[];
}

export interface NoticeInput<C extends DueContact> {
  nowMs: number;
  settings: NoticeSettings;
  due: readonly DueEntry<C>[];
  /** The user is looking at the due list right now. */
  onDueList: boolean;
  log: NoticeLog | null;
  zone?: ZoneOffset;
}

export interface NoticePlan<C extends DueContact> {
  /** The contacts to name in a notification now; empty when none is to be sent. */
  notify: C[];
  /** The log to keep; the same object when nothing changed. */
  log: NoticeLog | null;
}

const timePattern = /^([01]\d|2[0-3]):([0-5]\d)$/;

export function isNoticeTime(text: string): boolean {
  return timePattern.test(text);
}

/** Minutes after local midnight of a "HH:MM" text; the default time when it is unreadable. */
export function minutesOfDay(time: string): number {
  const m = timePattern.exec(time) ?? timePattern.exec(defaultNoticeSettings.time)!;
  return Number(m[1]) * 60 + Number(m[2]);
}

function localMinutes(nowMs: number, zone: ZoneOffset): number {
  const shifted = nowMs + zone(nowMs) * 60_000;
  return Math.floor((((shifted % 86_400_000) + 86_400_000) % 86_400_000) / 60_000);
}

/**
 * Decides one check of the scheduler. The day's notice is settled the first time someone is due
 * at or after the set time: by a notification, or, while the user is on the due list, silently
 * (they are seeing the list). A check with nobody due settles nothing, so someone who falls due
 * later that day (a sync, a first load) is still announced once.
 */
export function planNotice<C extends DueContact>(input: NoticeInput<C>): NoticePlan<C> {
  const zone = input.zone ?? systemZone;
  const { settings, log } = input;
  if (!settings.enabled) return { notify: [], log };
  const today = localDay(input.nowMs, zone);
  if (log && log.day === today) return { notify: [], log };
  if (localMinutes(input.nowMs, zone) < minutesOfDay(settings.time)) return { notify: [], log };
  if (input.due.length === 0) return { notify: [], log };
  const settled: NoticeLog = { day: today, notified: input.due.map((d) => d.contact.id) };
  if (input.onDueList) return { notify: [], log: settled };
  return { notify: input.due.map((d) => d.contact), log: settled };
}

/** At most this many names; more due contacts are counted instead. */
export const maxNamedContacts = 3;

export function noticeText(contacts: readonly Pick<DueContact, 'name'>[]): { title: string; body: string } {
  const title = 'Tenvra 提醒';
  if (contacts.length > maxNamedContacts) return { title, body: `${contacts.length} 位联系人该联系了` };
  return { title, body: `该联系了：${contacts.map((c) => c.name || '—').join('、')}` };
}
