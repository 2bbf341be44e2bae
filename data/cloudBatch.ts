// A record batch against the backend tables. The table API takes one request per
// table, so the batch is several requests; when one fails, the rows that the earlier
// ones created are taken back (soft-deleted) before the failure is reported.
import type { SupabaseClient } from '@supabase/supabase-js';
import type { RecordBatch } from './recordBatch';
import { contactColumns, now } from './records';

const chunk = 500;

function pieces<T>(list: readonly T[]): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < list.length; i += chunk) out.push(list.slice(i, i + chunk));
  return out;
}

function check(error: { message: string } | null): void {
  if (error) throw new Error(error.message);
}

export async function writeCloudBatch(db: SupabaseClient, owner: string, batch: RecordBatch): Promise<void> {
  const t = now();
  const madeCategories: string[] = [];
  const madeContacts: string[] = [];
  try {
    for (const part of pieces(batch.categories)) {
      const rows = part.map((c) => ({ ...c, user_id: owner, preset_key: '', created_at: t, updated_at: t }));
      check((await db.from('rel_categories').insert(rows)).error);
      madeCategories.push(...part.map((c) => c.id));
    }
    for (const part of pieces(batch.contacts)) {
      const rows = part.map((c) => ({
        ...Object.fromEntries(contactColumns.map((k) => [k, c[k]])),
        user_id: owner,
        created_at: t,
        updated_at: t,
        deleted_at: null,
      }));
      check((await db.from('contacts').insert(rows)).error);
      madeContacts.push(...part.map((c) => c.id));
    }
    for (const { id, patch } of batch.updates) {
      check(
        (
          await db
            .from('contacts')
            .update({ ...patch, updated_at: t })
            .eq('id', id)
            .eq('user_id', owner)
        ).error,
      );
    }
    for (const part of pieces(batch.deletions)) {
      check(
        (await db.from('contacts').update({ deleted_at: t, updated_at: t }).in('id', part).eq('user_id', owner)).error,
      );
    }
    for (const part of pieces(batch.reminderDeletions)) {
      check(
        (
          await db
            .from('reminders')
            .update({ deleted_at: t, updated_at: t })
            .in('contact_id', part)
            .eq('user_id', owner)
        ).error,
      );
    }
    for (const part of pieces(batch.reminders)) {
      const rows = part.map((r) => ({ ...r, user_id: owner, updated_at: t, deleted_at: null }));
      check((await db.from('reminders').upsert(rows, { onConflict: 'user_id,contact_id' })).error);
    }
  } catch (error) {
    await takeBack(db, owner, madeContacts, madeCategories);
    throw error;
  }
}

async function takeBack(db: SupabaseClient, owner: string, contacts: string[], categories: string[]): Promise<void> {
  const t = now();
  for (const part of pieces(contacts)) {
    await db.from('contacts').update({ deleted_at: t, updated_at: t }).in('id', part).eq('user_id', owner);
  }
  for (const part of pieces(categories)) {
    await db.from('rel_categories').update({ deleted_at: t, updated_at: t }).in('id', part).eq('user_id', owner);
  }
}
