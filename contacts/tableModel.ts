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

// Lists whose every search text is ready: opening the table again need not walk them.
const preparedLists = new WeakSet<readonly Contact[]>();

/**
 * Works out the search texts of the whole list in later tasks, so that the first keystroke of
 * a search finds them ready. Returns what stops it.
 */
export function prepareSearchTexts(contacts: readonly Contact[], slice = 5000): () => void {
  if (preparedLists.has(contacts)) return () => undefined;
  return inLaterSlices(
    contacts.length,
    slice,
    (from, to) => {
      for (let i = from; i < to; i++) cachedSearchText(contacts[i]!);
    },
    () => preparedLists.add(contacts),
  );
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

export type SortKey = 'name' | 'interaction_count' | 'strength';
export interface TableSort {
  key: SortKey;
  descending: boolean;
}

/** The table's own order: strongest first, as the list has always been shown. */
export const defaultSort: TableSort = { key: 'strength', descending: true };

const nameOrder = new Intl.Collator('zh-Hans-CN-u-co-pinyin');

/** Rows in the chosen order; equal rows keep the order they came in (already strongest first). */
export function sortRows(rows: readonly Contact[], sort: TableSort): Contact[] {
  if (sort.key === 'strength' && sort.descending) return [...rows];
  const sign = sort.descending ? -1 : 1;
  const compare =
    sort.key === 'name'
      ? (a: Contact, b: Contact) => nameOrder.compare(a.name ?? '', b.name ?? '')
      : (a: Contact, b: Contact) => Number(a[sort.key] ?? 0) - Number(b[sort.key] ?? 0);
  return rows
    .map((row, index) => ({ row, index }))
    .sort((a, b) => sign * compare(a.row, b.row) || a.index - b.index)
    .map(({ row }) => row);
}

/** A click on a heading: its column, numbers highest first and names from A; again reverses it. */
export function nextSort(current: TableSort, key: SortKey): TableSort {
  if (current.key === key) return { key, descending: !current.descending };
  return { key, descending: key !== 'name' };
}

/** Where the arrow, Home and End keys move the focused row of `count` rows; null for other keys. */
export function rowKeyTarget(key: string, index: number, count: number): number | null {
  if (count === 0) return null;
  switch (key) {
    case 'ArrowDown':
      return Math.min(index + 1, count - 1);
    case 'ArrowUp':
      return Math.max(index - 1, 0);
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    case 'PageDown':
      return Math.min(index + 10, count - 1);
    case 'PageUp':
      return Math.max(index - 10, 0);
    default:
      return null;
  }
}
