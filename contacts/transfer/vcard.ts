// Reads vCard files (versions 2.1, 3.0 and 4.0, many cards per file) into contact drafts.
// Unknown and X- properties are ignored; a card without anything to call it by is skipped
// with a reason; a file whose cards are not closed is refused with the card and line named.
import {
  appendNote,
  emptyDraft,
  finishDraft,
  ImportFormatError,
  readBirthday,
  type ImportedContact,
  type ParseResult,
  type SkippedEntry,
} from './draft';
import { joinName } from './normalise';
import {
  isBinary,
  logicalLines,
  parseContentLine,
  rawValue,
  splitValue,
  textValue,
  typesOf,
  type ContentLine,
  type LogicalLine,
} from './vcardLines';

/** One card's logical lines, between BEGIN:VCARD and END:VCARD. */
export interface CardText {
  index: number;
  line: number;
  lines: LogicalLine[];
}

// Checked on every line: the cheap length test first.
const isBegin = (t: string) => t.length < 24 && /^\s*BEGIN:VCARD\s*$/i.test(t);
const isEnd = (t: string) => t.length < 24 && /^\s*END:VCARD\s*$/i.test(t);

/** Splits a file into its cards; refuses a file without cards or with a card left open. */
export function splitCards(text: string): CardText[] {
  const cards: CardText[] = [];
  let open: CardText | null = null;
  for (const entry of logicalLines(text)) {
    if (isBegin(entry.text)) {
      if (open)
        throw new ImportFormatError(`第 ${open.index} 张名片（第 ${open.line} 行起）没有 END:VCARD，文件可能不完整`);
      open = { index: cards.length + 1, line: entry.line, lines: [] };
    } else if (isEnd(entry.text)) {
      if (!open) throw new ImportFormatError(`第 ${entry.line} 行的 END:VCARD 前没有 BEGIN:VCARD`);
      cards.push(open);
      open = null;
    } else if (open) {
      open.lines.push(entry);
    }
  }
  if (open)
    throw new ImportFormatError(`第 ${open.index} 张名片（第 ${open.line} 行起）没有 END:VCARD，文件可能不完整`);
  if (cards.length === 0) throw new ImportFormatError('文件里没有名片（找不到 BEGIN:VCARD）');
  return cards;
}

interface Picked {
  value: string;
  pref: boolean;
}

function choose(list: Picked[]): { main: string; rest: string[] } {
  if (list.length < 2) return { main: list[0]?.value ?? '', rest: [] };
  const unique = list.filter((p, i) => p.value && list.findIndex((q) => q.value === p.value) === i);
  const main = unique.find((p) => p.pref) ?? unique[0];
  return { main: main?.value ?? '', rest: unique.filter((p) => p !== main).map((p) => p.value) };
}

function whole(text: string): number | null {
  const n = Number(text.trim());
  return Number.isFinite(n) && text.trim() !== '' ? Math.round(n) : null;
}

// Our own export carries the fields that vCard has no property for.
function readOwnProperty(d: ImportedContact, name: string, value: string): void {
  switch (name) {
    case 'X-TENVRA-INDUSTRY':
      d.industry = value;
      break;
    case 'X-TENVRA-TAGS':
      d.resource_tags = value;
      break;
    case 'X-TENVRA-PREFERENCES':
      d.preferences = value;
      break;
    case 'X-TENVRA-MET-AT':
      d.met_at = value;
      break;
    case 'X-TENVRA-REMINDER-DAYS':
      d.reminderDays = whole(value);
      break;
    case 'X-TENVRA-INTERACTIONS':
      d.interactionCount = whole(value);
      break;
    case 'X-TENVRA-LAST-CONTACT':
      d.lastContactAt = value || null;
      break;
    case 'X-TENVRA-STRENGTH':
      d.strength = whole(value);
      break;
    default:
      break;
  }
}

/** Reads one card; a line that cannot be read skips the card with its line named. */
export function readCard(card: CardText, skipped: SkippedEntry[], out: ImportedContact[]): void {
  const where = `第 ${card.index} 张名片`;
  const d = emptyDraft(where);
  let structuredName = '';
  const phones: Picked[] = [];
  const emails: Picked[] = [];
  let inBinary = false;
  for (const entry of card.lines) {
    if (entry.text.trim() === '') {
      inBinary = false;
      continue;
    }
    const line: ContentLine | null = parseContentLine(entry);
    if (!line) {
      // Version 2.1 lets base64 data run on unindented lines until a blank one.
      if (inBinary) continue;
      skipped.push({ where, reason: `第 ${entry.line} 行无法读取` });
      return;
    }
    inBinary = isBinary(line);
    if (inBinary) continue;
    const value = textValue(line);
    switch (line.name) {
      case 'FN':
        d.name = value;
        break;
      case 'N': {
        const [family = '', given = '', middle = ''] = splitValue(rawValue(line), ';');
        structuredName = joinName(family, given, middle);
        break;
      }
      case 'ORG':
        d.company = splitValue(rawValue(line), ';')
          .map((s) => s.trim())
          .filter(Boolean)
          .join(' ');
        break;
      case 'TITLE':
        d.role = value;
        break;
      case 'ROLE':
        if (!d.role) d.role = value;
        break;
      case 'TEL':
        phones.push({ value: value.replace(/^tel:/i, ''), pref: typesOf(line).has('PREF') });
        break;
      case 'EMAIL':
        emails.push({ value, pref: typesOf(line).has('PREF') });
        break;
      case 'ADR': {
        const parts = splitValue(rawValue(line), ';').map((s) => s.trim());
        if (!d.city) d.city = parts[3] || parts[4] || '';
        break;
      }
      case 'BDAY':
        d.birthday = readBirthday(value);
        break;
      case 'NOTE':
        d.notes = d.notes ? appendNote(d.notes, value) : value;
        break;
      case 'CATEGORIES':
        d.categories.push(
          ...splitValue(rawValue(line), ',')
            .map((s) => s.trim())
            .filter(Boolean),
        );
        break;
      default:
        readOwnProperty(d, line.name, value);
    }
  }
  if (!d.name) d.name = structuredName;
  const phone = choose(phones);
  const email = choose(emails);
  d.phone = phone.main;
  d.email = email.main;
  if (phone.rest.length) d.notes = appendNote(d.notes, `其他电话：${phone.rest.join('、')}`);
  if (email.rest.length) d.notes = appendNote(d.notes, `其他邮箱：${email.rest.join('、')}`);
  if (d.categories.length > 1) d.categories = [...new Set(d.categories)];
  finishDraft(d, skipped, out);
}

export function parseVcards(text: string): ParseResult {
  const contacts: ImportedContact[] = [];
  const skipped: SkippedEntry[] = [];
  for (const card of splitCards(text)) readCard(card, skipped, contacts);
  return { contacts, skipped };
}
