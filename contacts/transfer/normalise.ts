// Folding of names, phone numbers and e-mail addresses so that the same person written
// two ways compares equal: full-width letters and digits, blanks inside Chinese names,
// country codes and separators in numbers, case in addresses.

/** Full-width ASCII forms and the ideographic space become their plain forms. */
const widePattern = /[\uff01-\uff5e\u3000]/;

export function foldWidth(text: string): string {
  // Most texts have nothing to fold; they are returned without walking every character.
  if (!widePattern.test(text)) return text;
  let out = '';
  for (const ch of text) {
    const code = ch.codePointAt(0) ?? 0;
    if (code >= 0xff01 && code <= 0xff5e) out += String.fromCodePoint(code - 0xfee0);
    else if (code === 0x3000) out += ' ';
    else out += ch;
  }
  return out;
}

const hanPattern = /[\u3400-\u9fff\uf900-\ufaff]/;

export function hasHan(text: string): boolean {
  return hanPattern.test(text);
}

/** Key of a name: blanks dropped when it has Chinese characters, otherwise collapsed. */
export function nameKey(name: string | null | undefined): string {
  const folded = foldWidth(name ?? '')
    .trim()
    .toLowerCase();
  if (!folded) return '';
  return hasHan(folded) ? folded.replace(/[\s·•]+/g, '') : folded.replace(/\s+/g, ' ');
}

/** Key of a company: case and blanks do not count. */
export function companyKey(company: string | null | undefined): string {
  return foldWidth(company ?? '')
    .toLowerCase()
    .replace(/\s+/g, '');
}

/** Digits of a phone number without the Chinese country code; '' when too short to compare. */
export function phoneKey(phone: string | null | undefined): string {
  let digits = foldWidth(phone ?? '').replace(/[^\d+]/g, '');
  if (digits.startsWith('+86')) digits = digits.slice(3);
  else if (digits.startsWith('0086')) digits = digits.slice(4);
  else if (digits.length === 13 && digits.startsWith('861')) digits = digits.slice(2);
  digits = digits.replace(/\D/g, '');
  return digits.length >= 5 ? digits : '';
}

export function emailKey(email: string | null | undefined): string {
  const folded = foldWidth(email ?? '')
    .trim()
    .toLowerCase();
  return folded.includes('@') ? folded : '';
}

/** A name made of a family and a given part: Chinese names run together, others given first. */
export function joinName(family: string, given: string, middle = ''): string {
  const f = family.trim();
  const g = given.trim();
  if (hasHan(f + g)) return `${f}${g}`;
  return [g, middle.trim(), f].filter(Boolean).join(' ');
}
