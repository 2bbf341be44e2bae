// The records that tests build: a contact or a category with every field at its
// default, named after its id, and whatever fields the test cares about on top.
import { blankContact, defaultCategoryColor, type Category, type Contact } from '../data/records';

export const fixtureOwner = 'owner';

export function contact(fields: Partial<Contact> & { id: string }): Contact {
  return { ...blankContact(fields.id, fixtureOwner), name: fields.id, ...fields };
}

export function category(fields: Partial<Category> & { id: string }): Category {
  return {
    user_id: fixtureOwner,
    name: fields.id,
    color: defaultCategoryColor,
    sort: 1,
    preset_key: '',
    created_at: null,
    updated_at: null,
    deleted_at: null,
    ...fields,
  };
}

/** Numbers contacts c1, c2, … named 人1, 人2, … in the order a test file asks for them. */
export function contactSequence(): (fields?: Partial<Contact>) => Contact {
  let seq = 0;
  return (fields = {}) => {
    seq += 1;
    return contact({ id: `c${seq}`, name: `人${seq}`, ...fields });
  };
}
