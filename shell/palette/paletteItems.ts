import type { Contact } from '../../data/records';

export interface PaletteCommand {
  id: string;
  /** Shown, and the only text a query is matched against. */
  label: string;
  hint?: string;
  run: () => void;
}

/** What the list needs of a contact; the component passes whole contacts through. */
export type PaletteContact = Pick<Contact, 'id' | 'name' | 'company' | 'strength' | 'category_id'>;

export type PaletteItem<C extends PaletteContact = Contact> =
  { kind: 'cmd'; command: PaletteCommand } | { kind: 'contact'; contact: C };

export const MAX_CONTACT_ITEMS = 7;

const lower = (text: string | null | undefined) => (text ?? '').toLowerCase();

/** Words that ask for the contacts whose reminder has come due. */
const dueWords = ['该联系', '到期', '提醒', 'due'];

/** A query of two or more characters that begins one of the due words. */
export function asksForDue(needle: string): boolean {
  return needle.length >= 2 && dueWords.some((word) => word.startsWith(needle));
}

/**
 * The rows for a query: without a query the commands alone; with one, the strongest matching
 * contacts (by name or company) first, then the commands whose label matches. A query for the
 * due contacts ("due", "该联系"…) lists them instead, most overdue first.
 */
export function buildPaletteItems<C extends PaletteContact>(
  query: string,
  commands: readonly PaletteCommand[],
  contacts: readonly C[],
  due: readonly C[] = [],
): PaletteItem<C>[] {
  const needle = query.trim().toLowerCase();
  const commandItems: PaletteItem<C>[] = commands
    .filter((command) => lower(command.label).includes(needle))
    .map((command) => ({ kind: 'cmd', command }));
  if (!needle) return commandItems;

  const found = asksForDue(needle)
    ? due.slice(0, MAX_CONTACT_ITEMS)
    : contacts
        .filter((c) => lower(c.name).includes(needle) || lower(c.company).includes(needle))
        .sort((a, b) => b.strength - a.strength) // stable: equal strengths keep the list's order
        .slice(0, MAX_CONTACT_ITEMS);
  const contactItems: PaletteItem<C>[] = found.map((contact) => ({ kind: 'contact', contact }));
  return [...contactItems, ...commandItems];
}
