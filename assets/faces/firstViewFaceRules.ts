// Build step: splits the Chinese and Korean face rules between two placeholder sheets. The first
// style sheet gets those the shell's first view needs in any language (about 30 of 550); the
// rest load once the shell is up. Parsed before the first script, all of them held it back by
// ~50 ms and slowed every font lookup of the first layout. The second sheet must not repeat a
// rule of the first: a later rule for the same file is a face of its own, which the web view
// would load and decode again and lay the shown text out anew for.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, relative, resolve } from 'node:path';
import type { Plugin } from 'vite';
import { frameFamilies, parseFaceRules, rulesServing, type FaceRule } from '../../shell/faceRules';
import { firstViewWeights } from '../../shell/firstViewText';
import { LANGS, langTag } from '../../shell/i18n/langs';

const require = createRequire(import.meta.url);

/** Sheets that serve some first-view text before the picked ones do; their rules load elsewhere. */
const orderSheets = [
  '@fontsource/inter/400.css',
  '@fontsource/inter/600.css',
  '@fontsource/noto-sans-jp/400.css',
  '@fontsource/noto-sans-jp/700.css',
  '@fontsource/noto-sans-tc/400.css',
  '@fontsource/noto-sans-tc/700.css',
];

interface Sheet {
  path: string;
  rules: FaceRule[];
}

const readSheet = (name: string): Sheet => {
  const path = require.resolve(name);
  return { path, rules: parseFaceRules(readFileSync(path, 'utf8')) };
};

// The picked rule, pointing at its WOFF2 file from the placeholder's folder (the same file, and so
// the same emitted asset, as the whole sheet's rule).
function relocated(rule: FaceRule, sheetPath: string, toDir: string): string {
  const file = /url\(([^)]+\.woff2)\)/.exec(rule.css)?.[1];
  if (!file) throw new Error(`face rule without a WOFF2 file in ${sheetPath}`);
  const target = relative(toDir, resolve(dirname(sheetPath), file));
  return rule.css.replace(/src\s*:[^;]*;/, `src: url(${target}) format('woff2');`);
}

export interface Placeholders {
  /** Filled with the first view's rules of every sheet named below. */
  firstView: string;
  /** Each filled with the other rules of its sheets. */
  rest: Record<string, readonly string[]>;
}

export function firstViewFaceRules(placeholders: Placeholders, themeCss: string): Plugin {
  return {
    name: 'tenvra-first-view-face-rules',
    enforce: 'pre',
    transform(_code, id) {
      const path = resolve(id.split('?')[0]!);
      const wantFirst = path === placeholders.firstView;
      if (!wantFirst && !(path in placeholders.rest)) return null;
      const byName = new Map(
        Object.values(placeholders.rest)
          .flat()
          .map((name) => [name, readSheet(name)]),
      );
      const split = [...byName.values()];
      const all = [...orderSheets.map(readSheet), ...split].flatMap((sheet) => sheet.rules);
      const families = frameFamilies(readFileSync(themeCss, 'utf8'));
      const chosen = new Set<FaceRule>();
      for (const { id: lang } of LANGS) {
        const order = families.byLang[langTag(lang)] ?? families.all;
        for (const rule of rulesServing(all, order, firstViewWeights(lang))) chosen.add(rule);
      }
      const sheets = wantFirst ? split : placeholders.rest[path]!.map((name) => byName.get(name)!);
      const css = sheets.flatMap((sheet) =>
        sheet.rules
          .filter((rule) => chosen.has(rule) === wantFirst)
          .map((rule) => relocated(rule, sheet.path, dirname(path))),
      );
      return { code: css.join('\n'), map: null };
    },
  };
}

/** The project's split: the Chinese faces' rest loads once the shell is up, the Korean one's when needed. */
export function faceSheetSplit(root: string): Placeholders {
  return {
    firstView: resolve(root, 'assets/faces/firstView.css'),
    rest: {
      [resolve(root, 'assets/faces/chinese.css')]: [
        '@fontsource/noto-sans-sc/400.css',
        '@fontsource/noto-sans-sc/500.css',
        '@fontsource/noto-sans-sc/700.css',
      ],
      [resolve(root, 'assets/faces/korean.css')]: [
        '@fontsource/noto-sans-kr/400.css',
        '@fontsource/noto-sans-kr/700.css',
      ],
    },
  };
}
