// The content lines of a vCard file: unfolding (a line that starts with a blank continues
// the one before), the soft line breaks of QUOTED-PRINTABLE values in version 2.1, and the
// split of one line into group, name, parameters and value.
import { decodeCharset } from './decodeText';

export interface ContentLine {
  /** Upper-case property name without its group ("TEL" for "item1.TEL"). */
  name: string;
  params: ReadonlyMap<string, string[]>;
  /** Bare 2.1 parameters such as CELL or QUOTED-PRINTABLE, upper case. */
  flags: ReadonlySet<string>;
  value: string;
  /** Physical line number (from 1) where the property starts. */
  line: number;
}

export interface LogicalLine {
  text: string;
  line: number;
}

const qpMarker = /QUOTED-PRINTABLE/i;

/** Joins folded lines; keeps the number of the first physical line of each logical one. */
export function logicalLines(text: string): LogicalLine[] {
  // Splitting at one fixed text is much cheaper than at a pattern, in every engine.
  const physical = (text.includes('\r') ? text.replace(/\r\n?/g, '\n') : text).split('\n');
  const out: LogicalLine[] = [];
  for (let i = 0; i < physical.length; i++) {
    const raw = physical[i];
    const last = out[out.length - 1];
    if (last && (raw.startsWith(' ') || raw.startsWith('\t')) && raw.trim() !== '') {
      last.text += raw.slice(1);
      continue;
    }
    const entry = { text: raw, line: i + 1 };
    // A QUOTED-PRINTABLE value that ends in "=" goes on in the next physical line.
    const colon = raw.endsWith('=') ? raw.indexOf(':') : -1;
    if (colon > 0 && qpMarker.test(raw.slice(0, colon))) {
      while (entry.text.endsWith('=') && i + 1 < physical.length) {
        i += 1;
        entry.text = entry.text.slice(0, -1) + physical[i].trimStart();
      }
    }
    out.push(entry);
  }
  return out;
}

/** Splits at `sep` outside double quotes. */
function splitOutsideQuotes(text: string, sep: string): string[] {
  if (!text.includes('"')) return text.split(sep);
  const parts: string[] = [];
  let current = '';
  let quoted = false;
  for (const ch of text) {
    if (ch === '"') quoted = !quoted;
    if (ch === sep && !quoted) {
      parts.push(current);
      current = '';
    } else {
      current += ch;
    }
  }
  parts.push(current);
  return parts;
}

function colonOutsideQuotes(text: string): number {
  const colon = text.indexOf(':');
  const quote = text.indexOf('"');
  if (quote < 0 || (colon >= 0 && colon < quote)) return colon;
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (ch === '"') quoted = !quoted;
    else if (ch === ':' && !quoted) return i;
  }
  return -1;
}

// Most lines have no parameters; they share these (never changed) empty ones.
const noParams: ReadonlyMap<string, string[]> = new Map();
const noFlags: ReadonlySet<string> = new Set();
const namePattern = /^[A-Z0-9-]+$/;

function propertyName(raw: string): string {
  return raw
    .slice(raw.lastIndexOf('.') + 1)
    .trim()
    .toUpperCase();
}

function unquote(text: string): string {
  if (!text.includes('"')) return text;
  return text.replace(/^"|"$/g, '');
}

/** Parses one logical line; null when it has no name before a colon. */
export function parseContentLine(entry: LogicalLine): ContentLine | null {
  const colon = colonOutsideQuotes(entry.text);
  if (colon <= 0) return null;
  const head = entry.text.slice(0, colon);
  const value = entry.text.slice(colon + 1);
  if (!head.includes(';')) {
    const name = propertyName(head);
    return namePattern.test(name) ? { name, params: noParams, flags: noFlags, value, line: entry.line } : null;
  }
  const parts = splitOutsideQuotes(head, ';');
  const name = propertyName(parts[0]);
  if (!namePattern.test(name)) return null;
  const params = new Map<string, string[]>();
  const flags = new Set<string>();
  for (let i = 1; i < parts.length; i++) {
    const p = parts[i];
    const eq = p.indexOf('=');
    if (eq < 0) {
      flags.add(p.trim().toUpperCase());
      continue;
    }
    const key = p.slice(0, eq).trim().toUpperCase();
    let values = params.get(key);
    if (!values) params.set(key, (values = []));
    for (const v of splitOutsideQuotes(p.slice(eq + 1), ',')) values.push(unquote(v.trim()));
  }
  return { name, params, flags, value, line: entry.line };
}

function param(line: ContentLine, key: string): string | undefined {
  return line.params.get(key)?.[0];
}

/** The types of a property in upper case, from TYPE= and from bare 2.1 flags. */
export function typesOf(line: ContentLine): Set<string> {
  const types = new Set<string>(line.flags);
  for (const t of line.params.get('TYPE') ?? []) types.add(t.toUpperCase());
  if (line.params.has('PREF')) types.add('PREF');
  return types;
}

export function isBinary(line: ContentLine): boolean {
  if (line.params === noParams) return false;
  const enc = (param(line, 'ENCODING') ?? '').toUpperCase();
  return enc === 'B' || enc === 'BASE64' || line.flags.has('BASE64');
}

function decodeQuotedPrintable(text: string): Uint8Array {
  const bytes: number[] = [];
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (ch === '=' && /^[0-9A-Fa-f]{2}$/.test(text.slice(i + 1, i + 3))) {
      bytes.push(parseInt(text.slice(i + 1, i + 3), 16));
      i += 2;
    } else {
      bytes.push(...new TextEncoder().encode(ch));
    }
  }
  return Uint8Array.from(bytes);
}

/** The value as text, after QUOTED-PRINTABLE and CHARSET; escapes are still in it. */
export function rawValue(line: ContentLine): string {
  if (line.params === noParams) return line.value;
  const qp = line.flags.has('QUOTED-PRINTABLE') || (param(line, 'ENCODING') ?? '').toUpperCase() === 'QUOTED-PRINTABLE';
  if (!qp) return line.value;
  return decodeCharset(decodeQuotedPrintable(line.value), param(line, 'CHARSET'));
}

/**
 * Splits a structured value at unescaped `sep` and resolves the escapes of each part.
 * Most values carry no escapes at all; they are split without walking every character.
 */
export function splitValue(value: string, sep: ';' | ','): string[] {
  if (!value.includes('\\')) return value.split(sep);
  const parts: string[] = [];
  let current = '';
  for (let i = 0; i < value.length; i++) {
    const ch = value[i];
    if (ch === '\\' && i + 1 < value.length) {
      const next = value[i + 1];
      current += next === 'n' || next === 'N' ? '\n' : next;
      i += 1;
    } else if (ch === sep) {
      parts.push(current);
      current = '';
    } else {
      current += ch;
    }
  }
  parts.push(current);
  return parts;
}

/** A text value with its escapes resolved. */
export function textValue(line: ContentLine): string {
  const raw = rawValue(line);
  if (!raw.includes('\\')) return raw.trim();
  return splitValue(raw, ';').join(';').trim();
}
