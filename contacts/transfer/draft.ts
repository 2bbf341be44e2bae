// What a parser reads out of one card or one row, before it becomes a contact.
import { columnsWith, contactsTable } from '../../data/tables';

/** The contact fields a file can fill, as text, in the table's order. */
export const importedFields = columnsWith(contactsTable.columns, 'imported');

export type ImportedField = (typeof importedFields)[number];
export type ContactDraftFields = Record<ImportedField, string>;

export interface ImportedContact extends ContactDraftFields {
  /** Category names, created when missing. */
  categories: string[];
  reminderDays: number | null;
  /** History carried by our own export; absent in other files. */
  interactionCount: number | null;
  lastContactAt: string | null;
  strength: number | null;
  /** Where it came from, for messages: "第 3 张名片" or "第 12 行". */
  where: string;
}

export interface SkippedEntry {
  where: string;
  reason: string;
}

export interface ParseResult {
  contacts: ImportedContact[];
  skipped: SkippedEntry[];
}

/** A file that cannot be read as a whole; the message names the card or line. */
export class ImportFormatError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'ImportFormatError';
  }
}

// Written out field by field: a literal keeps one layout for every draft, which keeps reading
// ten thousand cards cheap, where building each from a list of entries and copying it was not.
// The type lists the fields, so a new imported column is a compile error here until added.
export function emptyDraft(where: string): ImportedContact {
  return {
    name: '',
    role: '',
    company: '',
    industry: '',
    city: '',
    phone: '',
    email: '',
    notes: '',
    resource_tags: '',
    met_at: '',
    birthday: '',
    preferences: '',
    categories: [],
    reminderDays: null,
    interactionCount: null,
    lastContactAt: null,
    strength: null,
    where,
  };
}

/** Lines added to the notes for values that have no field of their own (a second phone…). */
export function appendNote(notes: string, line: string): string {
  return notes ? `${notes}\n${line}` : line;
}

/** A stored birthday from the forms files use: YYYY-MM-DD, YYYYMMDD, --MMDD, --MM-DD. */
export function readBirthday(text: string): string {
  const t = text.trim();
  let m = /^(\d{4})-?(\d{2})-?(\d{2})(?:T.*)?$/.exec(t);
  if (m) return `${m[1]}-${m[2]}-${m[3]}`;
  m = /^--(\d{2})-?(\d{2})$/.exec(t);
  if (m) return `${Number(m[1])}月${Number(m[2])}日`;
  m = /^(\d{4})\/(\d{1,2})\/(\d{1,2})$/.exec(t);
  if (m) return `${m[1]}-${m[2].padStart(2, '0')}-${m[3].padStart(2, '0')}`;
  return t;
}

/** A card or row without a name takes the company, the e-mail or the phone; '' when none. */
export function fallbackName(d: ContactDraftFields): string {
  return d.name.trim() || d.company.trim() || d.email.trim() || d.phone.trim();
}

/** Last step of every parser: name fallback, or a reason to skip. */
export function finishDraft(d: ImportedContact, skipped: SkippedEntry[], out: ImportedContact[]): void {
  const name = fallbackName(d);
  if (!name) {
    skipped.push({ where: d.where, reason: '没有姓名、公司、电话或邮箱' });
    return;
  }
  // Every parser hands over a draft of its own, so the name is filled in place.
  d.name = name;
  out.push(d);
}
