import type { Contact } from '../data/records';

export const maxSearchResults = 6;

/** Contacts whose name or company holds the query, strongest first. */
export function searchContacts(contacts: readonly Contact[], text: string): Contact[] {
  const query = text.trim().toLowerCase();
  if (!query) return [];
  return contacts
    .filter((c) => (c.name ?? '').toLowerCase().includes(query) || (c.company ?? '').toLowerCase().includes(query))
    .sort((a, b) => b.strength - a.strength)
    .slice(0, maxSearchResults);
}
