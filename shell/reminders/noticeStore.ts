// The notice settings and the day's log, kept in the page's local storage of this device.
import { defaultNoticeSettings, isNoticeTime, type NoticeLog, type NoticeSettings } from './dailyNotice';

export const noticeSettingsKey = 'tenvra_reminder_notice';
export const noticeLogKey = 'tenvra_reminder_notice_log';

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function readJson(key: string): unknown {
  try {
    const text = storage()?.getItem(key);
    return text ? (JSON.parse(text) as unknown) : null;
  } catch {
    return null;
  }
}

function writeJson(key: string, value: unknown): void {
  try {
    storage()?.setItem(key, JSON.stringify(value));
  } catch {
    // A full or missing store only costs the memory of the setting.
  }
}

export function readNoticeSettings(): NoticeSettings {
  const stored = readJson(noticeSettingsKey) as Partial<NoticeSettings> | null;
  return {
    enabled: typeof stored?.enabled === 'boolean' ? stored.enabled : defaultNoticeSettings.enabled,
    time: typeof stored?.time === 'string' && isNoticeTime(stored.time) ? stored.time : defaultNoticeSettings.time,
  };
}

export function writeNoticeSettings(settings: NoticeSettings): void {
  writeJson(noticeSettingsKey, settings);
}

export function readNoticeLog(): NoticeLog | null {
  const stored = readJson(noticeLogKey) as Partial<NoticeLog> | null;
  if (!stored || !Number.isInteger(stored.day) || !Array.isArray(stored.notified)) return null;
  return { day: stored.day!, notified: stored.notified.filter((id): id is string => typeof id === 'string') };
}

export function writeNoticeLog(log: NoticeLog): void {
  writeJson(noticeLogKey, log);
}
