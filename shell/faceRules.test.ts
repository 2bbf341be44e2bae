import { existsSync, readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { faceSheetSplit, firstViewFaceRules } from '../assets/faces/firstViewFaceRules';
import { frameFamilies, parseFaceRules, rulesServing, servingWeight } from './faceRules';
import { firstViewWeights } from './firstViewText';

const face = (family: string, weight: number, range?: string) =>
  `@font-face {\n  font-family: '${family}';\n  font-weight: ${weight};\n  src: url(./files/${family}-${weight}-${range ?? 'all'}.woff2) format('woff2');${range ? `\n  unicode-range: ${range};` : ''}\n}`;

// A small sheet: a Latin face, a Han face in three weights split in two ranges, a Hangul face.
const sheet = [
  face('Latin', 400, 'U+0000-00FF'),
  face('Latin', 600, 'U+0000-00FF'),
  face('Han', 400, 'U+4E00-4E0F,U+4E10'),
  face('Han', 400, 'U+4E1?'),
  face('Han', 500, 'U+4E00-4E1F'),
  face('Han', 700, 'U+4E00-4E1F'),
  face('Hangul', 400, 'U+AC00-D7AF,U+4E00-4E1F'),
  face('Symbols', 400),
].join('\n');
const rules = parseFaceRules(sheet);
const names = (picked: typeof rules) => picked.map((r) => /files\/([^)]+)\.woff2/.exec(r.css)![1]);

describe('face rules', () => {
  it('reads family, weight and ranges, single points and wildcards included', () => {
    expect(rules.map((r) => [r.family, r.weight, r.ranges])).toEqual([
      ['Latin', 400, [[0, 0xff]]],
      ['Latin', 600, [[0, 0xff]]],
      [
        'Han',
        400,
        [
          [0x4e00, 0x4e0f],
          [0x4e10, 0x4e10],
        ],
      ],
      ['Han', 400, [[0x4e10, 0x4e1f]]],
      ['Han', 500, [[0x4e00, 0x4e1f]]],
      ['Han', 700, [[0x4e00, 0x4e1f]]],
      [
        'Hangul',
        400,
        [
          [0xac00, 0xd7af],
          [0x4e00, 0x4e1f],
        ],
      ],
      ['Symbols', 400, []],
    ]);
  });

  it.each([
    [400, [400, 500, 700], 400],
    [500, [400, 500, 700], 500],
    [600, [400, 500, 700], 700],
    [700, [400, 600], 600],
    [500, [400, 700], 400],
    [450, [300, 700], 300],
    [300, [400, 700], 400],
    [800, [400, 600], 600],
  ])('a text of weight %i is served by %j in weight %i', (desired, available, expected) => {
    expect(servingWeight(desired, available)).toBe(expected);
  });

  it.each([
    [
      'the first family with a face for a character serves it',
      ['Latin', 'Han', 'Hangul'],
      400,
      'a一',
      ['Latin-400-U+0000-00FF', 'Han-400-U+4E00-4E0F,U+4E10'],
    ],
    [
      'a later family serves what the earlier lack',
      ['Latin', 'Han', 'Hangul'],
      400,
      '가',
      ['Hangul-400-U+AC00-D7AF,U+4E00-4E1F'],
    ],
    [
      'the order of families decides between two that cover a character',
      ['Hangul', 'Han'],
      400,
      '一',
      ['Hangul-400-U+AC00-D7AF,U+4E00-4E1F'],
    ],
    ['a wildcard range serves its characters', ['Han'], 400, '丑', ['Han-400-U+4E1?']],
    [
      'a weight the family lacks takes the nearest heavier one',
      ['Latin', 'Han'],
      600,
      'a一',
      ['Latin-600-U+0000-00FF', 'Han-700-U+4E00-4E1F'],
    ],
    ['a face without ranges serves any character', ['Symbols'], 400, '⏸', ['Symbols-400-all']],
    ['system families are passed over, and text no face has picks nothing', ['system-ui', 'Han'], 400, 'é', []],
  ])('%s', (_case, families, weight, text, expected) => {
    expect(names(rulesServing(rules, families, [{ weight, text }]))).toEqual(expected);
  });

  it("reads the frame text's families from the theme, per language where it has its own", () => {
    const theme = `:root { --font: Inter, 'Noto Sans SC', sans-serif; }\n[lang='ko'] {\n  font-family: Inter, "Noto Sans KR", 'Noto Sans SC';\n}`;
    expect(frameFamilies(theme)).toEqual({
      all: ['Inter', 'Noto Sans SC', 'sans-serif'],
      byLang: { ko: ['Inter', 'Noto Sans KR', 'Noto Sans SC'] },
    });
  });
});

describe('the face rules split between the first style sheet and the later ones', () => {
  const root = resolve(__dirname, '..');
  const split = faceSheetSplit(root);
  const plugin = firstViewFaceRules(split, resolve(root, 'shell/theme.css'));
  const transform = plugin.transform as (code: string, id: string) => { code: string } | null;
  const rulesOf = (placeholder: string) => parseFaceRules(transform('', placeholder)!.code);
  const first = rulesOf(split.firstView);
  const rest = Object.keys(split.rest).map(rulesOf);
  const whole = Object.values(split.rest)
    .flat()
    .map((name) => readFileSync(resolve(root, 'node_modules', name), 'utf8'))
    .flatMap(parseFaceRules);
  const fileOf = (css: string) => /url\(([^)]+\.woff2)\)/.exec(css)![1]!;
  const key = (r: (typeof whole)[number]) => `${r.family} ${r.weight} ${fileOf(r.css).split('/').pop()}`;

  it('puts every rule of the faces in exactly one sheet, pointing at a file that exists', () => {
    expect([first, ...rest].flat().map(key).sort()).toEqual(whole.map(key).sort());
    expect(first.length).toBeLessThan(whole.length / 10);
    for (const r of [first, ...rest].flat()) {
      expect(r.css).not.toMatch(/\.woff\)/);
      expect(existsSync(resolve(dirname(split.firstView), fileOf(r.css)))).toBe(true);
    }
  });

  it('keeps each family of the later sheets in its own sheet', () => {
    expect(rest.map((rules) => [...new Set(rules.map((r) => r.family))])).toEqual([['Noto Sans SC'], ['Noto Sans KR']]);
  });

  it.each([
    ['zh', 500, '人', 'Noto Sans SC 500'],
    ['zh', 400, '图', 'Noto Sans SC 400'],
    ['zh', 600, '新', 'Noto Sans SC 700'],
    ['ko', 400, '연', 'Noto Sans KR 400'],
  ])('the first sheet has the face of each first-view character (%s, %i, %s)', (lang, weight, ch, face) => {
    const texts = firstViewWeights(lang as 'zh' | 'ko');
    expect(texts.find((t) => t.weight === weight)!.text).toContain(ch);
    const serving = first.filter((r) => `${r.family} ${r.weight}` === face);
    expect(serving.some((r) => r.ranges.some(([lo, hi]) => ch.codePointAt(0)! >= lo && ch.codePointAt(0)! <= hi))).toBe(
      true,
    );
  });

  it('leaves other files alone', () => {
    expect(transform('a {}', resolve(root, 'shell/theme.css'))).toBeNull();
  });
});
