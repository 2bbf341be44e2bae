// Reading a chosen file for the import: its text, its kind, and its cards or rows parsed a
// slice at a time so that a large file shows progress and the window keeps answering.
import { parseCsv, type CsvRecord } from './csv';
import { rowToDraft } from './csvImport';
import { detectLayout, type ColumnMap, type CsvLayout } from './csvLayouts';
import { decodeText, type TextEncodingName } from './decodeText';
import { finishDraft, type ImportedContact, type ParseResult, type SkippedEntry } from './draft';
import { readCard, splitCards } from './vcard';

export type FileKind = 'vcard' | 'csv';

export interface LoadedFile {
  name: string;
  kind: FileKind;
  encoding: TextEncodingName;
  text: string;
}

export type Progress = (done: number, total: number) => void;

// Work runs in slices of about this long; between them the window draws and answers. Shorter
// slices cost more in all: every turn of the event loop may wait for a frame.
const sliceMs = 150;

/** Lets the window draw and answer between slices. */
export function nextTurn(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/** Runs `step` over 0..total-1 in time slices, reporting progress after each. */
async function inSlices(total: number, step: (i: number) => void, progress: Progress): Promise<void> {
  let i = 0;
  while (i < total) {
    const until = performance.now() + sliceMs;
    // Checking the clock every 50 items keeps its cost out of the loop.
    do {
      const end = Math.min(i + 50, total);
      for (; i < end; i++) step(i);
    } while (i < total && performance.now() < until);
    progress(i, total);
    await nextTurn();
  }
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
  await inSlices(cards.length, (i) => readCard(cards[i], skipped, contacts), progress);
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
  const header = head?.cells ?? [];
  await inSlices(rows.length, (i) => finishDraft(rowToDraft(header, rows[i], map), skipped, contacts), progress);
  return { contacts, skipped };
}
