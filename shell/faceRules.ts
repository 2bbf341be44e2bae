// Reads the @font-face rules of a style sheet and picks those a text needs: the build puts the
// first view's own rules into the first style sheet and leaves the rest of the face sheets for later.

export interface FaceRule {
  family: string;
  weight: number;
  /** Code point ranges, inclusive; empty when the rule names none (it then covers every character). */
  ranges: readonly (readonly [number, number])[];
  /** The rule as written. */
  css: string;
}

const rulePattern = /@font-face\s*{[^}]*}/g;

function property(css: string, name: string): string | undefined {
  return new RegExp(`${name}\\s*:\\s*([^;}]*)`).exec(css)?.[1]?.trim();
}

// U+4E00, U+4E00-9FFF, and the wildcard form U+4??.
function parseRanges(text: string | undefined): [number, number][] {
  if (!text) return [];
  return text.split(',').map((part) => {
    const [from, to] = part.trim().replace(/^U\+/i, '').split('-');
    const low = parseInt(from!.replace(/\?/g, '0'), 16);
    const high = to !== undefined ? parseInt(to, 16) : parseInt(from!.replace(/\?/g, 'f'), 16);
    return [low, high];
  });
}

export function parseFaceRules(sheet: string): FaceRule[] {
  return [...sheet.matchAll(rulePattern)].map(([css]) => ({
    family: (property(css, 'font-family') ?? '').replace(/^['"]|['"]$/g, ''),
    weight: Number(property(css, 'font-weight') ?? 400),
    ranges: parseRanges(property(css, 'unicode-range')),
    css,
  }));
}

/** The weight a family's faces serve a text of `desired` weight with, by the CSS font-matching order. */
export function servingWeight(desired: number, available: readonly number[]): number {
  const up = [...available].sort((a, b) => a - b);
  const down = [...up].reverse();
  const order =
    desired >= 400 && desired <= 500
      ? [
          ...up.filter((w) => w >= desired && w <= 500),
          ...down.filter((w) => w < desired),
          ...up.filter((w) => w > 500),
        ]
      : desired < 400
        ? [...down.filter((w) => w <= desired), ...up.filter((w) => w > desired)]
        : [...up.filter((w) => w >= desired), ...down.filter((w) => w < desired)];
  return order[0] ?? desired;
}

const covers = (rule: FaceRule, codePoint: number) =>
  rule.ranges.length === 0 || rule.ranges.some(([low, high]) => codePoint >= low && codePoint <= high);

/**
 * The rules, in sheet order, that serve some character of the texts: each character in its weight
 * is served by the first family of `families` that has a face for it, as the page's font fallback
 * goes. Families without rules here (the system's) are passed over.
 */
export function rulesServing(
  rules: readonly FaceRule[],
  families: readonly string[],
  texts: readonly { weight: number; text: string }[],
): FaceRule[] {
  const byFamily = new Map<string, FaceRule[]>();
  for (const rule of rules) byFamily.set(rule.family, [...(byFamily.get(rule.family) ?? []), rule]);
  const chosen = new Set<FaceRule>();
  for (const { weight, text } of texts) {
    const faces = families.flatMap((family) => {
      const own = byFamily.get(family) ?? [];
      const serving = servingWeight(
        weight,
        own.map((rule) => rule.weight),
      );
      return own.length ? [own.filter((rule) => rule.weight === serving)] : [];
    });
    for (const ch of text) {
      const codePoint = ch.codePointAt(0)!;
      for (const face of faces) {
        const rule = face.find((r) => covers(r, codePoint));
        if (rule) {
          chosen.add(rule);
          break;
        }
      }
    }
  }
  return rules.filter((rule) => chosen.has(rule));
}

/** The family names of a `font-family` list, unquoted. */
export function familyList(value: string): string[] {
  return value.split(',').map((name) => name.trim().replace(/^['"]|['"]$/g, ''));
}

/**
 * The frame text's families by language tag, read from the theme: `--font` for every language,
 * and the `[lang='…']` rules that give a language its own list.
 */
export function frameFamilies(themeCss: string): { all: string[]; byLang: Record<string, string[]> } {
  const all = familyList(/--font\s*:\s*([^;]*);/.exec(themeCss)?.[1] ?? '');
  const byLang: Record<string, string[]> = {};
  for (const [, tag, list] of themeCss.matchAll(/\[lang=['"]([^'"]+)['"]\]\s*{\s*font-family\s*:\s*([^;]*);/g))
    byLang[tag!] = familyList(list!);
  return { all, byLang };
}
