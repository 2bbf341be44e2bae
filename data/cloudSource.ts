// The data source that reads and writes the backend tables directly, without a local database:
// the fallback when the local store cannot start, and the data source of the web version.
// It holds no state: every operation is one or two requests under the signed-in user's session.
import type { SupabaseClient } from '@supabase/supabase-js';
import { writeCloudBatch } from './cloudBatch';
import type { RecordBatch } from './recordBatch';
import {
  now,
  type Category,
  type CategoryPatch,
  type Contact,
  type ContactPatch,
  type DataSource,
  type LoadResult,
  type NewCategory,
  type NewContact,
  type ReminderMap,
  type ReminderSetting,
} from './records';

interface TableError {
  message: string;
}

function check(error: TableError | null): void {
  if (error) throw new Error(error.message);
}

export class CloudDataSource implements DataSource {
  constructor(private readonly db: SupabaseClient) {}

  async load(owner: string): Promise<LoadResult> {
    const [contacts, categories, reminders] = await Promise.all([
      this.fetchContacts(owner),
      this.fetchCategories(owner),
      this.fetchReminders(owner),
    ]);
    return { contacts, categories, reminders };
  }

  private async fetchContacts(owner: string): Promise<Contact[]> {
    try {
      const { data, error } = await this.db
        .from('contacts')
        .select('*')
        .eq('user_id', owner)
        .is('deleted_at', null)
        .order('strength', { ascending: false });
      if (error) throw error;
      return (data ?? []) as Contact[];
    } catch (error) {
      console.error('fetchContacts', error);
      return [];
    }
  }

  private async fetchCategories(owner: string): Promise<Category[]> {
    try {
      const { data, error } = await this.db
        .from('rel_categories')
        .select('*')
        .eq('user_id', owner)
        .is('deleted_at', null)
        .order('sort', { ascending: true });
      if (error) throw error;
      return (data ?? []) as Category[];
    } catch (error) {
      console.warn('fetchCategories (可能未同步)', (error as TableError).message ?? error);
      return [];
    }
  }

  private async fetchReminders(owner: string): Promise<ReminderMap> {
    try {
      const { data, error } = await this.db
        .from('reminders')
        .select('contact_id, frequency_days, enabled, updated_at')
        .eq('user_id', owner)
        .is('deleted_at', null);
      if (error) throw error;
      const map: ReminderMap = {};
      for (const r of (data ?? []) as ({ contact_id: string } & ReminderSetting)[]) {
        map[r.contact_id] = { frequency_days: r.frequency_days, enabled: r.enabled, updated_at: r.updated_at };
      }
      return map;
    } catch (error) {
      console.warn('fetchReminders', (error as TableError).message ?? error);
      return {};
    }
  }

  async createContact(owner: string, c: NewContact): Promise<void> {
    const stamp = now();
    const { error } = await this.db.from('contacts').insert({
      id: c.id,
      user_id: owner,
      name: c.name,
      company: c.company ?? '',
      role: c.role ?? '',
      phone: c.phone ?? '',
      strength: 50,
      interaction_count: 0,
      is_demo: 0,
      created_at: stamp,
      updated_at: stamp,
    });
    check(error);
  }

  async updateContact(owner: string, id: string, patch: ContactPatch): Promise<void> {
    const { error } = await this.db
      .from('contacts')
      .update({ ...patch, updated_at: now() })
      .eq('id', id)
      .eq('user_id', owner);
    check(error);
  }

  async bulkAssignCategory(owner: string, ids: string[], categoryId: string | null): Promise<void> {
    const { error } = await this.db
      .from('contacts')
      .update({ category_id: categoryId, updated_at: now() })
      .in('id', ids)
      .eq('user_id', owner);
    check(error);
  }

  async createCategory(owner: string, c: NewCategory): Promise<void> {
    const stamp = now();
    const { error } = await this.db.from('rel_categories').insert({
      id: c.id,
      user_id: owner,
      name: c.name,
      color: c.color,
      sort: c.sort,
      preset_key: '',
      created_at: stamp,
      updated_at: stamp,
    });
    check(error);
  }

  async updateCategory(owner: string, id: string, patch: CategoryPatch): Promise<void> {
    const { error } = await this.db
      .from('rel_categories')
      .update({ ...patch, updated_at: now() })
      .eq('id', id)
      .eq('user_id', owner);
    check(error);
  }

  async deleteCategory(owner: string, id: string): Promise<void> {
    const stamp = now();
    // Both requests are always made; the first failure is reported.
    const first = await this.db
      .from('rel_categories')
      .update({ deleted_at: stamp, updated_at: stamp })
      .eq('id', id)
      .eq('user_id', owner);
    const second = await this.db
      .from('contacts')
      .update({ category_id: null, updated_at: stamp })
      .eq('category_id', id)
      .eq('user_id', owner);
    check(first.error ?? second.error);
  }

  async setReminder(owner: string, contactId: string, setting: ReminderSetting): Promise<void> {
    const { error } = await this.db.from('reminders').upsert(
      {
        user_id: owner,
        contact_id: contactId,
        frequency_days: setting.frequency_days,
        enabled: setting.enabled,
        updated_at: now(),
      },
      { onConflict: 'user_id,contact_id' },
    );
    check(error);
  }

  async writeBatch(owner: string, batch: RecordBatch): Promise<void> {
    await writeCloudBatch(this.db, owner, batch);
  }

  subscribe(owner: string, onChange: () => void): () => void {
    const filter = `user_id=eq.${owner}`;
    const channel = this.db
      .channel(`rt-${owner}`)
      .on('postgres_changes', { event: '*', schema: 'public', table: 'contacts', filter }, () => onChange())
      .on('postgres_changes', { event: '*', schema: 'public', table: 'rel_categories', filter }, () => onChange())
      .subscribe();
    return () => void this.db.removeChannel(channel);
  }
}
