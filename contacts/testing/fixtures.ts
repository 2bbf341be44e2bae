import { blankContact, type Category, type Contact } from '../../data/records';

export function makeContact(fields: Partial<Contact> & { id: string }): Contact {
  return { ...blankContact(fields.id, 'owner'), name: fields.id, ...fields };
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
