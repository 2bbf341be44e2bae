import { inLaterSlices } from '../data/inLaterSlices';
import type { Contact } from '../data/records';
import { byStrength } from '../graph/network';

const searchFields = ['name', 'role', 'company', 'industry', 'city', 'resource_tags'] as const;

/** The lower-cased text a query is matched against; single spaces let a query span two fields. */
export function contactSearchText(contact: Pick<Contact, (typeof searchFields)[number]>): string {
  return searchFields
    .map((field) => contact[field])
    .filter((value): value is string => !!value)
    .join(' ')
    .toLowerCase();
}

// Records are replaced, never changed in place, so a record's search text can be kept with it.
const searchTextCache = new WeakMap<Contact, string>();

function cachedSearchText(contact: Contact): string {
  let text = searchTextCache.get(contact);
  if (text === undefined) {
    text = contactSearchText(contact);
    searchTextCache.set(contact, text);
  }
  return text;
}

/**
 * Works out the search texts of the whole list in later tasks, so that the first keystroke of
 * a search finds them ready. Returns what stops it.
 */
export function prepareSearchTexts(contacts: readonly Contact[], slice = 5000): () => void {
  return inLaterSlices(contacts.length, slice, (from, to) => {
    for (let i = from; i < to; i++) cachedSearchText(contacts[i]!);
  });
}

/** Contacts matching the query, strongest first; equal strengths keep the list's order. */
export function visibleContacts(contacts: readonly Contact[], query: string): Contact[] {
  const q = query.trim().toLowerCase();
  return byStrength(q ? contacts.filter((c) => cachedSearchText(c).includes(q)) : contacts);
}

export function countLine(total: number, visible: number): string {
  return visible === total ? `共 ${total} 位联系人` : `${visible} / ${total} 位`;
}

export function allVisibleTicked(visible: readonly Pick<Contact, 'id'>[], ticked: ReadonlySet<string>): boolean {
  return visible.length > 0 && visible.every((c) => ticked.has(c.id));
}

/**
 * The heading tick box: when every visible row is ticked it empties the whole set (hidden ids too),
 * otherwise it ticks exactly the visible rows.
 */
export function headingTick(visible: readonly Pick<Contact, 'id'>[], ticked: ReadonlySet<string>): Set<string> {
  if (allVisibleTicked(visible, ticked)) return new Set();
  return new Set(visible.map((c) => c.id));
}

export function toggleTick(ticked: ReadonlySet<string>, id: string): Set<string> {
  const next = new Set(ticked);
  if (next.has(id)) next.delete(id);
  else next.add(id);
  return next;
}

/**
 * Ticked ids that still name a contact in the list, in list order. Ids hidden by the search count;
 * ids of contacts that have left the list do not, so the bar never counts or assigns people who are gone.
 */
export function tickedInList(contacts: readonly Pick<Contact, 'id'>[], ticked: ReadonlySet<string>): string[] {
  if (ticked.size === 0) return [];
  return contacts.filter((c) => ticked.has(c.id)).map((c) => c.id);
}

/** Width of the strength bar in per cent of its track; never thinner than 4 %. */
export function strengthBarPercent(strength: number): number {
  return Math.min(100, Math.max(4, strength));
}
