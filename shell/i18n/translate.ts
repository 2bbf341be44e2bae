import { dictionaries, type I18nKey } from './dictionaries';
import type { Lang } from './langs';

export type TranslateVars = Readonly<Record<string, string | number>>;

/** A dictionary key; any other text is accepted too and shown as itself when no dictionary has it. */
export type TranslateKey = I18nKey | (string & {});

function entryOf(lang: string, key: string): string | undefined {
  // Own-property checks keep keys like "constructor" from reaching Object.prototype.
  if (!Object.hasOwn(dictionaries, lang)) return undefined;
  const dict = dictionaries[lang as Lang];
  return Object.hasOwn(dict, key) ? dict[key as I18nKey] : undefined;
}

/**
 * Replaces every `{name}` whose name is among the values; other placeholders stay as written.
 * One pass over the template, so a value that itself contains braces is never expanded again.
 */
export function fillPlaceholders(text: string, vars: TranslateVars): string {
  return text.replace(/\{([^{}]*)\}/g, (whole, name: string) =>
    Object.hasOwn(vars, name) ? String(vars[name]) : whole,
  );
}

/** The text for a key in a language: its own entry, else the English one, else the key itself. */
export function translate(lang: string, key: TranslateKey, vars?: TranslateVars): string {
  const text = entryOf(lang, key) ?? entryOf('en', key) ?? key;
  return vars ? fillPlaceholders(text, vars) : text;
}
