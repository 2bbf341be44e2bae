// Who is due, recomputed when the records change and when the local day turns; and the daily
// desktop notice, checked every half minute while the app runs.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { Contact, ReminderMap } from '../../data/records';
import { dueContacts, localDay, type DueEntry } from '../../insights/due';
import { noticeText, planNotice, type NoticeSettings } from './dailyNotice';
import { noticeActivatedEvent, sendDesktopNotice } from './desktopNotice';
import { readNoticeLog, readNoticeSettings, writeNoticeLog, writeNoticeSettings } from './noticeStore';

const checkEveryMs = 30_000;

export interface DueReminders {
  due: DueEntry<Contact>[];
  notice: NoticeSettings;
  setNotice(settings: NoticeSettings): void;
}

interface Options {
  contacts: Contact[];
  reminders: ReminderMap;
  /** The records are loaded: before that nobody looks due. */
  ready: boolean;
  /** The user is looking at the due list. */
  onDueList(): boolean;
  /** The user clicked the notice. */
  openDueList(): void;
}

export function useDueReminders({ contacts, reminders, ready, onDueList, openDueList }: Options): DueReminders {
  // Moves only when the local day turns: within a day the list stays the same.
  const [clock, setClock] = useState(() => Date.now());
  const [notice, setNoticeState] = useState(readNoticeSettings);
  const due = useMemo(() => dueContacts(contacts, reminders, clock), [contacts, reminders, clock]);

  const latest = useRef({ contacts, reminders, notice, ready, onDueList });
  latest.current = { contacts, reminders, notice, ready, onDueList };

  const check = useCallback(() => {
    const nowMs = Date.now();
    setClock((shown) => (localDay(shown) === localDay(nowMs) ? shown : nowMs));
    const state = latest.current;
    if (!state.ready) return;
    const log = readNoticeLog();
    const plan = planNotice({
      nowMs,
      settings: state.notice,
      due: dueContacts(state.contacts, state.reminders, nowMs),
      onDueList: state.onDueList(),
      log,
    });
    if (plan.log && plan.log !== log) writeNoticeLog(plan.log);
    if (plan.notify.length === 0) return;
    const { title, body } = noticeText(plan.notify);
    sendDesktopNotice(title, body).catch((error: unknown) => console.warn('[reminders]', error));
  }, []);

  useEffect(() => {
    check();
    const timer = setInterval(check, checkEveryMs);
    return () => clearInterval(timer);
  }, [check]);

  // A load or a change that makes someone due is announced without waiting for the next tick.
  useEffect(() => {
    if (ready) check();
  }, [ready, due, notice, check]);

  useEffect(() => {
    const onActivated = () => openDueList();
    document.addEventListener(noticeActivatedEvent, onActivated);
    return () => document.removeEventListener(noticeActivatedEvent, onActivated);
  }, [openDueList]);

  const setNotice = useCallback((settings: NoticeSettings) => {
    writeNoticeSettings(settings);
    setNoticeState(settings);
  }, []);

  return { due, notice, setNotice };
}
