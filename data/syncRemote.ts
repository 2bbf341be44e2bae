// What the sync engine asks of the backend: the shared client's table API, signed in.
import type { SupabaseClient } from '@supabase/supabase-js';

export type Remote = SupabaseClient;

/** The backend's own change stamp: pulls filter, order and keep their cursor on it. */
export const changeStamp = 'changed_at';

/**
 * Columns the server only checks on a write and never stores: the change stamp a copy sent back
 * was pulled with (written only while the row still has it), and the salt of the encryption
 * configuration a row was sealed under (refused once the account has another).
 */
export const expectedStamp = 'expected_changed_at';
export const sealedWith = 'sealed_with';
