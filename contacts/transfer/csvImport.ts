// Turns CSV records into contact drafts through a column map.
import type { CsvRecord } from './csv';
import type { ColumnMap, FieldTarget } from './csvLayouts';
import {
  appendNote,
  emptyDraft,
  finishDraft,
  readBirthday,
  type ImportedContact,
  type ParseResult,
  type SkippedEntry,
} from './draft';
import { joinName } from './normalise';

// Google joins several values of one cell with " ::: ".
const multi = / ::: /;

function whole(text: string): number | null {
  const n = Number(text.trim());
  return text.trim() !== '' && Number.isFinite(n) ? Math.round(n) : null;
}

// Outlook writes "0/0/00" for no birthday and M/D/YYYY otherwise.
function csvBirthday(text: string): string {
  const t = text.trim();
  if (!t || /^0\/0\/0+$/.test(t)) return '';
  const m = /^(\d{1,2})\/(\d{1,2})\/(\d{4})$/.exec(t);
  if (m) return `${m[3]}-${m[1].padStart(2, '0')}-${m[2].padStart(2, '0')}`;
  return readBirthday(t);
}

function categoryNames(text: string): string[] {
  return text
    .split(/ ::: |[;,、，；]/)
    .map((s) => s.trim())
    .filter((s) => s && s !== '* myContacts' && s !== '* starred')
    .map((s) => s.replace(/^\* /, ''));
}

function collect(header: readonly string[], cells: readonly string[], map: ColumnMap): Map<FieldTarget, string[]> {
  const byTarget = new Map<FieldTarget, string[]>();
  map.forEach((target, i) => {
    if (!target) return;
    const cell = (cells[i] ?? '').trim();
    if (!cell) return;
    const values = target === 'categories' || target === 'notes' ? [cell] : cell.split(multi).map((v) => v.trim());
    const list = byTarget.get(target) ?? [];
    // A mobile number is the one to keep when a row has several.
    if (target === 'phone' && /mobile|手机|移动/i.test(header[i] ?? '')) list.unshift(...values);
    else list.push(...values);
    byTarget.set(target, list);
  });
  return byTarget;
}

export function rowToDraft(header: readonly string[], record: CsvRecord, map: ColumnMap): ImportedContact {
  const v = collect(header, record.cells, map);
  const first = (t: FieldTarget) => v.get(t)?.[0] ?? '';
  const d = emptyDraft(`第 ${record.line} 行`);
  d.name = first('name') || joinName(first('family'), first('given'), first('middle'));
  d.role = first('role');
  d.company = first('company');
  d.industry = first('industry');
  d.city = first('city');
  d.notes = (v.get('notes') ?? []).join('\n');
  d.birthday = csvBirthday(first('birthday'));
  d.resource_tags = first('tags');
  d.preferences = first('preferences');
  d.met_at = first('met_at');
  d.categories = [...new Set((v.get('categories') ?? []).flatMap(categoryNames))];
  d.reminderDays = whole(first('reminder'));
  d.interactionCount = whole(first('interactions'));
  d.lastContactAt = first('last_contact') || null;
  d.strength = whole(first('strength'));
  const phones = [...new Set(v.get('phone') ?? [])];
  const emails = [...new Set(v.get('email') ?? [])];
  d.phone = phones[0] ?? '';
  d.email = emails[0] ?? '';
  if (phones.length > 1) d.notes = appendNote(d.notes, `其他电话：${phones.slice(1).join('、')}`);
  if (emails.length > 1) d.notes = appendNote(d.notes, `其他邮箱：${emails.slice(1).join('、')}`);
  return d;
}

/** Every record after the header, through the map. */
export function csvToDrafts(records: readonly CsvRecord[], map: ColumnMap): ParseResult {
  const [head, ...rows] = records;
  const header = head?.cells ?? [];
  const contacts: ImportedContact[] = [];
  const skipped: SkippedEntry[] = [];
  for (const record of rows) finishDraft(rowToDraft(header, record, map), skipped, contacts);
  return { contacts, skipped };
}
