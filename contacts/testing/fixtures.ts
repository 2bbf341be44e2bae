import type { Category, Contact } from '../../data/records';

export function makeContact(fields: Partial<Contact> & { id: string }): Contact {
  return {
    user_id: 'owner',
    name: fields.id,
    role: null,
    company: null,
    industry: null,
    city: null,
    phone: null,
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
    created_at: null,
    updated_at: null,
    deleted_at: null,
    ...fields,
  };
}

export function makeCategory(fields: Partial<Category> & { id: string }): Category {
  return {
    user_id: 'owner',
    name: fields.id,
    color: '#34c759',
    sort: 1,
    preset_key: '',
    created_at: null,
    updated_at: null,
    deleted_at: null,
    ...fields,
  };
}
