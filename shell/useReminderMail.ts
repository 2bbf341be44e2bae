// The daily reminder mail's opt-in while the sync settings panel is open: read from the
// account's own server when the panel opens, written when the user flips it.
import { useCallback, useEffect, useState } from 'react';
import { errorText } from '../data/errorText';
import { readReminderMail, writeReminderMail } from '../data/reminderMail';
import { getBackend, type Session } from './services';
import type { ShowToast } from './useToast';

export interface ReminderMailState {
  mail: { enabled: boolean; busy: boolean } | null;
  setMail(enabled: boolean): Promise<void>;
}

export function useReminderMail(session: Session | null, panelOpen: boolean, showToast: ShowToast): ReminderMailState {
  const [mail, setMailState] = useState<{ enabled: boolean; busy: boolean } | null>(null);
  const owner = session?.user.id ?? null;

  useEffect(() => {
    const db = getBackend().supabase;
    if (!panelOpen || !owner || !db) {
      setMailState(null);
      return;
    }
    let current = true;
    readReminderMail(db, owner).then(
      (enabled) => current && setMailState({ enabled, busy: false }),
      (error: unknown) => console.warn('[reminderMail]', error),
    );
    return () => {
      current = false;
    };
  }, [panelOpen, owner]);

  const setMail = useCallback(
    async (enabled: boolean) => {
      const db = getBackend().supabase;
      if (!owner || !db) return;
      setMailState({ enabled, busy: true });
      try {
        await writeReminderMail(db, owner, enabled);
        setMailState({ enabled, busy: false });
        showToast(enabled ? '已开启每日提醒邮件' : '已关闭每日提醒邮件');
      } catch (error) {
        setMailState({ enabled: !enabled, busy: false });
        showToast(errorText(error), 'err');
      }
    },
    [owner, showToast],
  );

  return { mail, setMail };
}
