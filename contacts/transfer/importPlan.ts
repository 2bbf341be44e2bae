// From parsed drafts to what the preview shows and, once confirmed, to one record batch:
// new contacts, the categories they name that do not exist yet, their reminders, and for
// likely duplicates whatever the user chose (skip them, merge them in, or add them anyway).
import type { BatchReminder, ContactUpdate, RecordBatch } from '../../data/recordBatch';
import { emptyBatch } from '../../data/recordBatch';
import {
  blankContact,
  categoryDisplayName,
  categoryPalette,
  type Category,
  type Contact,
  type ContactPatch,
  type ReminderMap,
} from '../../data/records';
import {
  appendNote,
  importedFields,
  type ContactDraftFields,
  type ImportedContact,
  type ParseResult,
  type SkippedEntry,
} from './draft';
import { IdentityIndex, type DuplicateReason } from './duplicates';
import { emailKey, phoneKey } from './normalise';

export type DuplicateChoice = 'skip' | 'merge' | 'add';

export interface DuplicateMatch {
  draft: ImportedContact;
  /** A contact already present, or an earlier card of the same file. */
  match: { kind: 'existing'; contact: Contact } | { kind: 'file'; draft: ImportedContact };
  reason: DuplicateReason;
}

export interface ImportPreview {
  fresh: ImportedContact[];
  duplicates: DuplicateMatch[];
  skipped: SkippedEntry[];
  newCategoryNames: string[];
}

const categoryKey = (name: string) => name.trim().toLowerCase();

export function previewImport(
  parsed: ParseResult,
  existing: readonly Contact[],
  categories: readonly Category[],
): ImportPreview {
  const index = new IdentityIndex<DuplicateMatch['match']>();
  for (const contact of existing) index.add({ kind: 'existing', contact }, contact);
  const fresh: ImportedContact[] = [];
  const duplicates: DuplicateMatch[] = [];
  for (const draft of parsed.contacts) {
    const found = index.find(draft);
    if (found) {
      duplicates.push({ draft, match: found.item, reason: found.reason });
    } else {
      fresh.push(draft);
      index.add({ kind: 'file', draft }, draft);
    }
  }
  const known = new Set(categories.map((c) => categoryKey(categoryDisplayName(c))));
  const newCategoryNames: string[] = [];
  for (const d of parsed.contacts) {
    // A contact has one category: the first label; the others go to its notes.
    const name = d.categories[0];
    if (!name || known.has(categoryKey(name))) continue;
    known.add(categoryKey(name));
    newCategoryNames.push(name);
  }
  return { fresh, duplicates, skipped: parsed.skipped, newCategoryNames };
}

export interface ImportContext {
  owner: string;
  categories: readonly Category[];
  reminders: ReminderMap;
  newId(): string;
  stamp: string;
}

export interface ImportOutcome {
  batch: RecordBatch;
  added: Contact[];
  newCategories: Category[];
  /** Whole merged records of contacts already present, for the screen. */
  merged: Contact[];
  reminders: BatchReminder[];
}

type OptionalField = Exclude<keyof ContactDraftFields, 'name'>;
const textFields = importedFields;
const optionalFields = importedFields.filter((f): f is OptionalField => f !== 'name');

/** Fills the empty fields of `into` from `from`; different phones, e-mails and notes are kept in the notes. */
export function mergeDraftInto(into: ContactDraftFields & Partial<ImportedContact>, from: ImportedContact): void {
  for (const f of textFields) {
    const mine = (into[f] ?? '').trim();
    const theirs = from[f].trim();
    if (!theirs || mine === theirs) continue;
    // The same number or address written another way is not a second one.
    if (mine && f === 'phone' && phoneKey(mine) && phoneKey(mine) === phoneKey(theirs)) continue;
    if (mine && f === 'email' && emailKey(mine) === emailKey(theirs)) continue;
    if (!mine) into[f] = theirs;
    else if (f === 'notes' && !mine.includes(theirs)) into.notes = appendNote(mine, theirs);
    else if (f === 'phone') into.notes = appendNote(into.notes ?? '', `其他电话：${theirs}`);
    else if (f === 'email') into.notes = appendNote(into.notes ?? '', `其他邮箱：${theirs}`);
  }
  if (into.categories) into.categories = [...new Set([...into.categories, ...from.categories])];
}

function later(a: string | null, b: string | null): string | null {
  if (!a) return b;
  if (!b) return a;
  return Date.parse(b) > Date.parse(a) ? b : a;
}

/** A file's labels other than the contact's category, kept in its notes like a second phone. */
function withOtherLabels(
  notes: string | null,
  labels: readonly string[],
  categoryId: string | null,
  byId: (id: string) => Category | undefined,
): string | null {
  const category = categoryId ? byId(categoryId) : undefined;
  const taken = category ? categoryKey(categoryDisplayName(category)) : null;
  const others = labels.filter((l) => categoryKey(l) !== taken);
  if (!others.length) return notes;
  const line = `其他分类：${others.join('、')}`;
  return notes ? appendNote(notes, line) : line;
}

export function buildImport(preview: ImportPreview, choice: DuplicateChoice, ctx: ImportContext): ImportOutcome {
  const batch = emptyBatch();
  const byName = new Map(ctx.categories.map((c) => [categoryKey(categoryDisplayName(c)), c] as const));
  const categoryById = new Map(ctx.categories.map((c) => [c.id, c] as const));
  const byId = (id: string) => categoryById.get(id);
  const newCategories: Category[] = [];
  let sort = ctx.categories.reduce((m, c) => Math.max(m, c.sort ?? 0), 0);
  const categoryOf = (names: readonly string[]): string | null => {
    const name = names[0];
    if (!name) return null;
    const found = byName.get(categoryKey(name));
    if (found) return found.id;
    sort += 1;
    const made: Category = {
      id: ctx.newId(),
      user_id: ctx.owner,
      name,
      color: categoryPalette[newCategories.length % categoryPalette.length],
      sort,
      preset_key: '',
      created_at: ctx.stamp,
      updated_at: ctx.stamp,
      deleted_at: null,
    };
    newCategories.push(made);
    byName.set(categoryKey(name), made);
    categoryById.set(made.id, made);
    return made.id;
  };

  const toAdd = [...preview.fresh.map((d) => ({ ...d }))];
  const copies = new Map<ImportedContact, ImportedContact>(preview.fresh.map((d, i) => [d, toAdd[i]]));
  const mergedById = new Map<string, Contact>();
  for (const dup of preview.duplicates) {
    if (choice === 'skip') continue;
    if (choice === 'add') {
      toAdd.push({ ...dup.draft });
      continue;
    }
    if (dup.match.kind === 'file') {
      const target = copies.get(dup.match.draft);
      if (target) mergeDraftInto(target, dup.draft);
      continue;
    }
    const current = mergedById.get(dup.match.contact.id) ?? { ...dup.match.contact };
    const fields = Object.fromEntries(textFields.map((f) => [f, current[f] ?? ''])) as unknown as ContactDraftFields;
    mergeDraftInto(fields, dup.draft);
    const next: Contact = { ...current };
    for (const f of optionalFields) next[f] = fields[f] || null;
    next.name = fields.name || current.name;
    if (!next.category_id) next.category_id = categoryOf(dup.draft.categories);
    next.notes = withOtherLabels(next.notes, dup.draft.categories, next.category_id, byId);
    next.interaction_count = Math.max(current.interaction_count ?? 0, dup.draft.interactionCount ?? 0);
    next.last_contact_at = later(current.last_contact_at, dup.draft.lastContactAt);
    mergedById.set(next.id, next);
    if (dup.draft.reminderDays && !ctx.reminders[next.id] && !batch.reminders.some((r) => r.contact_id === next.id)) {
      batch.reminders.push({ contact_id: next.id, frequency_days: dup.draft.reminderDays, enabled: 1 });
    }
  }

  // One blank record copied for every new contact: cheaper than building each from the table's columns.
  const blank: Contact = { ...blankContact('', ctx.owner), created_at: ctx.stamp, updated_at: ctx.stamp };
  const added = toAdd.map((d) => {
    const c: Contact = { ...blank, id: ctx.newId() };
    for (const f of optionalFields) c[f] = d[f] || null;
    c.name = d.name;
    c.strength = d.strength ?? 50;
    c.interaction_count = d.interactionCount ?? 0;
    c.last_contact_at = d.lastContactAt;
    c.category_id = categoryOf(d.categories);
    c.notes = withOtherLabels(c.notes, d.categories, c.category_id, byId);
    if (d.reminderDays) batch.reminders.push({ contact_id: c.id, frequency_days: d.reminderDays, enabled: 1 });
    return c;
  });

  const merged = [...mergedById.values()];
  batch.categories = newCategories.map(({ id, name, color, sort: s }) => ({ id, name, color, sort: s }));
  batch.contacts = added;
  batch.updates = merged.map((m): ContactUpdate => ({ id: m.id, patch: patchOf(m) }));
  return { batch, added, newCategories, merged, reminders: batch.reminders };
}

function patchOf(c: Contact): ContactPatch {
  const patch: ContactPatch = {
    category_id: c.category_id,
    interaction_count: c.interaction_count,
    last_contact_at: c.last_contact_at,
  };
  for (const f of optionalFields) patch[f] = c[f];
  patch.name = c.name;
  return patch;
}
