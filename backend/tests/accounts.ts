// Signed-in supabase-js clients for tests.
import type { SupabaseClient } from '@supabase/supabase-js';
import { goodPassword, newEmail, type TestServer } from './serverHarness';

export interface Account {
  client: SupabaseClient;
  id: string;
  email: string;
}

export async function signedUp(server: TestServer): Promise<Account> {
  const client = server.client();
  const email = newEmail();
  const { data, error } = await client.auth.signUp({ email, password: goodPassword });
  if (error || !data.user) throw new Error(`sign-up failed: ${error?.message}`);
  return { client, id: data.user.id, email };
}

export function contactRow(id: string, owner: string, extra: Record<string, unknown> = {}) {
  return {
    id,
    user_id: owner,
    name: `n-${id}`,
    role: '',
    company: '',
    industry: null,
    city: null,
    phone: '',
    email: null,
    notes: null,
    resource_tags: null,
    met_at: null,
    birthday: null,
    preferences: null,
    strength: 50,
    last_contact_at: null,
    interaction_count: 0,
    category_id: null,
    is_demo: 0,
    created_at: '2026-01-01T00:00:00.000Z',
    updated_at: '2026-01-01T00:00:00.000Z',
    deleted_at: null,
    enc: null,
    ...extra,
  };
}
