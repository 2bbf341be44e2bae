// The account's opt-in to the daily mail of contacts due for a reminder, stored on the server
// (row-level security keeps it the account's own), with the zone in which its days turn.
import type { SupabaseClient } from '@supabase/supabase-js';

/** The zone the user's days turn in, as the server knows zones (IANA names). */
function localTimeZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || 'UTC';
  } catch {
    return 'UTC';
  }
}

export async function readReminderMail(db: SupabaseClient, owner: string): Promise<boolean> {
  const { data, error } = await db.from('reminder_mail').select('enabled').eq('user_id', owner).maybeSingle();
  if (error) throw new Error(error.message);
  return Boolean((data as { enabled: number } | null)?.enabled);
}

export async function writeReminderMail(
  db: SupabaseClient,
  owner: string,
  enabled: boolean,
  timeZone: string = localTimeZone(),
): Promise<void> {
  const { error } = await db
    .from('reminder_mail')
    .upsert(
      { user_id: owner, enabled: enabled ? 1 : 0, time_zone: timeZone, updated_at: new Date().toISOString() },
      { onConflict: 'user_id' },
    );
  if (error) throw new Error(error.message);
}
