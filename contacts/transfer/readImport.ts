// Reading a chosen file for the import: its text, its kind, and its cards or rows parsed a
// slice at a time so that a large file shows progress and the window keeps answering.
import { parseCsv, type CsvRecord } from './csv';
import { csvToDrafts } from './csvImport';
import { detectLayout, type ColumnMap, type CsvLayout } from './csvLayouts';
import { decodeText, type TextEncodingName } from './decodeText';
import type { ImportedContact, ParseResult, SkippedEntry } from './draft';
import { readCard, splitCards } from './vcard';

export type FileKind = 'vcard' | 'csv';

export interface LoadedFile {
  name: string;
  kind: FileKind;
  encoding: TextEncodingName;
  text: string;
}

export type Progress = (done: number, total: number) => void;

const slice = 500;

/** Lets the window draw and answer between slices. */
export function nextTurn(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

export function kindOf(name: string, text: string): FileKind {
  if (/\.(vcf|vcard)$/i.test(name)) return 'vcard';
  if (/\.(csv|txt|tsv)$/i.test(name)) return 'csv';
  return /^\s*BEGIN:VCARD/i.test(text) ? 'vcard' : 'csv';
}

export async function loadFile(file: Blob & { name: string }): Promise<LoadedFile> {
  const { text, encoding } = decodeText(new Uint8Array(await file.arrayBuffer()));
  return { name: file.name, kind: kindOf(file.name, text), encoding, text };
}

export async function parseVcardsInSteps(text: string, progress: Progress): Promise<ParseResult> {
  const cards = splitCards(text);
  const contacts: ImportedContact[] = [];
  const skipped: SkippedEntry[] = [];
  for (let i = 0; i < cards.length; i += slice) {
    for (const card of cards.slice(i, i + slice)) readCard(card, skipped, contacts);
    progress(Math.min(i + slice, cards.length), cards.length);
    await nextTurn();
  }
  return { contacts, skipped };
}

export interface CsvTable {
  records: CsvRecord[];
  layout: CsvLayout;
  map: ColumnMap;
}

export function readCsvTable(text: string): CsvTable {
  const records = parseCsv(text);
  const { layout, map } = detectLayout(records[0]?.cells ?? []);
  return { records, layout, map };
}

export async function csvToDraftsInSteps(table: CsvTable, map: ColumnMap, progress: Progress): Promise<ParseResult> {
  const [head, ...rows] = table.records;
  const contacts: ImportedContact[] = [];
  const skipped: SkippedEntry[] = [];
  for (let i = 0; i < rows.length; i += slice) {
    const part = csvToDrafts([head, ...rows.slice(i, i + slice)], map);
    contacts.push(...part.contacts);
    skipped.push(...part.skipped);
    progress(Math.min(i + slice, rows.length), rows.length);
    await nextTurn();
  }
  return { contacts, skipped };
}
