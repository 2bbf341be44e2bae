// What the sync engine asks of the backend: the shared client's table API, signed in.
import type { SupabaseClient } from '@supabase/supabase-js';

export type Remote = SupabaseClient;

/** The backend's own change stamp: pulls filter, order and keep their cursor on it. */
export const changeStamp = 'changed_at';
