// Writes contacts as vCard 4.0, with their category and reminder interval. Fields that
// vCard has no property for travel as X-TENVRA- properties, which our import reads back.
import type { Category, Contact, ReminderMap } from '../../data/records';
import { categoryDisplayName } from '../../data/records';

/** UTF-8 length of one UTF-16 code unit (a surrogate half counts 2, so a pair counts 4). */
function unitBytes(code: number): number {
  if (code < 0x80) return 1;
  if (code < 0x800) return 2;
  if (code >= 0xd800 && code <= 0xdfff) return 2;
  return 3;
}

/** Escapes a text value: backslash, comma, semicolon and line breaks. */
export function escapeText(text: string): string {
  if (!/[\\,;\r\n]/.test(text)) return text;
  return text
    .replace(/\\/gu, '\\\\')
    .replace(/,/gu, '\\,')
    .replace(/;/gu, '\\;')
    .replace(/\r\n|\r|\n/g, '\\n');
}

/** Folds a line at 75 octets without cutting a character in two. */
export function foldLine(line: string): string {
  // Three bytes per code unit at most: a line this short never needs folding.
  if (line.length <= 25) return line;
  const parts: string[] = [];
  let start = 0;
  let size = 0;
  for (let i = 0; i < line.length; i++) {
    const code = line.charCodeAt(i);
    // A surrogate pair is one character: both halves stay on the same line.
    const pair = code >= 0xd800 && code <= 0xdbff && i + 1 < line.length;
    const n = pair ? 4 : unitBytes(code);
    const limit = parts.length === 0 ? 75 : 74;
    if (size + n > limit) {
      parts.push(line.slice(start, i));
      start = i;
      size = 0;
    }
    size += n;
    if (pair) i += 1;
  }
  parts.push(line.slice(start));
  return parts.join('\r\n ');
}

function birthdayValue(birthday: string): string | null {
  let m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(birthday);
  if (m) return `BDAY:${m[1]}${m[2]}${m[3]}`;
  m = /^(\d{1,2})月(\d{1,2})日$/.exec(birthday);
  if (m) return `BDAY:--${m[1].padStart(2, '0')}${m[2].padStart(2, '0')}`;
  return `BDAY;VALUE=text:${escapeText(birthday)}`;
}

export function contactToVcard(c: Contact, categoryName: string | null, reminderDays: number | null): string {
  const lines = ['BEGIN:VCARD', 'VERSION:4.0', `FN:${escapeText(c.name)}`, `N:${escapeText(c.name)};;;;`];
  const add = (prop: string, value: string | null | undefined) => {
    if (value && value.trim()) lines.push(`${prop}:${escapeText(value)}`);
  };
  add('ORG', c.company);
  add('TITLE', c.role);
  if (c.phone?.trim()) lines.push(`TEL;TYPE=cell;VALUE=text:${escapeText(c.phone)}`);
  add('EMAIL', c.email);
  if (c.city?.trim()) lines.push(`ADR:;;;${escapeText(c.city)};;;`);
  if (c.birthday?.trim()) lines.push(birthdayValue(c.birthday.trim())!);
  add('NOTE', c.notes);
  if (categoryName) lines.push(`CATEGORIES:${escapeText(categoryName)}`);
  add('X-TENVRA-INDUSTRY', c.industry);
  add('X-TENVRA-TAGS', c.resource_tags);
  add('X-TENVRA-PREFERENCES', c.preferences);
  add('X-TENVRA-MET-AT', c.met_at);
  if (reminderDays) lines.push(`X-TENVRA-REMINDER-DAYS:${reminderDays}`);
  lines.push(`X-TENVRA-INTERACTIONS:${c.interaction_count ?? 0}`);
  add('X-TENVRA-LAST-CONTACT', c.last_contact_at);
  lines.push(`X-TENVRA-STRENGTH:${c.strength ?? 50}`);
  lines.push('END:VCARD');
  return lines.map(foldLine).join('\r\n');
}

export function categoryNames(categories: readonly Category[]): Map<string, string> {
  return new Map(categories.map((c) => [c.id, categoryDisplayName(c)]));
}

/** The reminder interval a contact has switched on, or null. */
export function reminderDays(reminders: ReminderMap, id: string): number | null {
  const r = reminders[id];
  return r && r.enabled ? r.frequency_days : null;
}

export function exportVcards(
  contacts: readonly Contact[],
  categories: readonly Category[],
  reminders: ReminderMap,
): string {
  const names = categoryNames(categories);
  const cards = contacts.map((c) =>
    contactToVcard(c, c.category_id ? (names.get(c.category_id) ?? null) : null, reminderDays(reminders, c.id)),
  );
  return cards.length ? `${cards.join('\r\n')}\r\n` : '';
}
