// State of the weekly-picks card. It lives only as long as the view: leaving the view forgets it.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { Contact } from '../data/records';
import { replyPicks, type AiClient, type AiReason, type WeeklyPick } from './aiClient';

export const weeklyFailureTexts: Record<AiReason, string> = {
  unauth: '登录后即可使用',
  rate_limit: '今日额度已用完',
  error: 'AI 暂时不可用',
};

export interface WeeklyPicksState {
  /** Null until the first successful request. */
  picks: WeeklyPick[] | null;
  error: string | null;
  busy: boolean;
  start: () => void;
}

export function useWeeklyPicks(ai: AiClient, contacts: readonly Contact[]): WeeklyPicksState {
  const [picks, setPicks] = useState<WeeklyPick[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const contactsRef = useRef(contacts);
  useEffect(() => {
    contactsRef.current = contacts;
  });

  const busyRef = useRef(false);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const start = useCallback(() => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    setError(null);
    void ai.weekly(contactsRef.current).then((result) => {
      busyRef.current = false;
      if (!alive.current) return;
      if (result.ok) setPicks(replyPicks(result.data));
      else setError(weeklyFailureTexts[result.reason]);
      setBusy(false);
    });
  }, [ai]);

  return { picks, error, busy, start };
}
