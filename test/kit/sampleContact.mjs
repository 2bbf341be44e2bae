// The contact the benchmarks fill their stores with: every synced column, typical lengths, a CJK
// name and a separator-laden tag list. Free of Node APIs: bundled bodies run it in pages too.

export const sampleStamp = '2026-11-02T08:15:30.123Z';

/** A fixed id for the i-th sample contact, the same in every run. */
export const sampleContactId = (i) => `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`;

/** The i-th sample contact of `owner`; `id` and `category_id` default to fixed ones (eight categories). */
export function sampleContact(i, owner, { id = sampleContactId(i), categoryId = `cat-${i % 8}` } = {}) {
  return {
    id,
    user_id: owner,
    name: `联系人 ${i}`,
    role: 'Product Manager',
    company: `Company ${i % 300}`,
    industry: 'Internet',
    city: 'Shanghai',
    phone: '+86 138 0000 0000',
    email: `person${i}@example.com`,
    notes: 'Met at a conference; likes "tea" and hiking.\nFollow up.',
    resource_tags: 'AI、投资',
    met_at: 'Conference',
    birthday: '1990-05-17',
    preferences: 'Coffee',
    strength: i % 100,
    last_contact_at: sampleStamp,
    interaction_count: i % 17,
    category_id: categoryId,
    is_demo: 0,
    created_at: sampleStamp,
    updated_at: sampleStamp,
    deleted_at: null,
  };
}
