// Writes contacts as CSV in our own column layout, with a byte-order mark so that
// spreadsheet programs open it as UTF-8.
import type { Category, Contact, ReminderMap } from '../../data/records';
import { ownHeader, type FieldTarget } from './csvLayouts';
import { importedFields, type ImportedField } from './draft';
import { categoryNames, reminderDays } from './exportVcard';

export const byteOrderMark = '\uFEFF';

export function csvCell(value: string): string {
  return /[",\r\n]/.test(value) || /^\s|\s$/.test(value) ? `"${value.replace(/"/gu, '""')}"` : value;
}

const isTextField = (target: FieldTarget): target is FieldTarget & ImportedField =>
  (importedFields as readonly string[]).includes(target);

function cellOf(target: FieldTarget, c: Contact, category: string, reminder: number | null): string {
  switch (target) {
    case 'tags':
      return c.resource_tags ?? '';
    case 'categories':
      return category;
    case 'reminder':
      return reminder ? String(reminder) : '';
    case 'interactions':
      return String(c.interaction_count ?? 0);
    case 'last_contact':
      return c.last_contact_at ?? '';
    case 'strength':
      return String(c.strength ?? 50);
    default:
      // The other targets that name a text field of the contact write it as it is.
      return isTextField(target) ? (c[target] ?? '') : '';
  }
}

export function exportCsv(
  contacts: readonly Contact[],
  categories: readonly Category[],
  reminders: ReminderMap,
): string {
  const names = categoryNames(categories);
  const lines = [ownHeader.map(([h]) => csvCell(h)).join(',')];
  for (const c of contacts) {
    const category = c.category_id ? (names.get(c.category_id) ?? '') : '';
    const reminder = reminderDays(reminders, c.id);
    lines.push(ownHeader.map(([, t]) => csvCell(cellOf(t, c, category, reminder))).join(','));
  }
  return `${byteOrderMark}${lines.join('\r\n')}\r\n`;
}
