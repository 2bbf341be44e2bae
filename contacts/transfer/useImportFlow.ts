// The steps of one import: read the file, map CSV columns when the header is unknown,
// show the preview, then hand the confirmed batch to the shell.
import { useCallback, useEffect, useState } from 'react';
import type { Category, Contact, ReminderMap } from '../../data/records';
import { newId, now } from '../../data/records';
import type { ImportChange } from '../../shell/transferHandlers';
import { type ColumnMap, mapIsUsable } from './csvLayouts';
import { buildImport, previewImport, type DuplicateChoice, type ImportPreview } from './importPlan';
import { parseVcardsOffThread } from './parseOffThread';
import { csvToDraftsInSteps, loadFile, readCsvTable, type CsvTable, type LoadedFile } from './readImport';

export type ImportStep =
  | { step: 'reading'; done: number; total: number }
  | { step: 'mapping'; file: LoadedFile; table: CsvTable; map: ColumnMap }
  | { step: 'preview'; file: LoadedFile; preview: ImportPreview; choice: DuplicateChoice; error: string | null }
  | { step: 'writing'; count: number }
  | { step: 'failed'; message: string };

export interface ImportInputs {
  file: Blob & { name: string };
  contacts: readonly Contact[];
  categories: readonly Category[];
  reminders: ReminderMap;
  ownerId: string;
  onImport(change: ImportChange): Promise<boolean>;
  onDone(): void;
}

function message(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function useImportFlow({ file, contacts, categories, reminders, ownerId, onImport, onDone }: ImportInputs) {
  const [state, setState] = useState<ImportStep>({ step: 'reading', done: 0, total: 0 });
  const progress = useCallback((done: number, total: number) => setState({ step: 'reading', done, total }), []);

  const toPreview = useCallback(
    (loaded: LoadedFile, parsed: Parameters<typeof previewImport>[0]) => {
      performance.mark('import:parsed');
      setState({
        step: 'preview',
        file: loaded,
        preview: previewImport(parsed, contacts, categories),
        choice: 'skip',
        error: null,
      });
    },
    // The preview compares with the contacts as they are when the file was read.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  useEffect(() => {
    let live = true;
    (async () => {
      performance.mark('import:start');
      const loaded = await loadFile(file);
      performance.mark('import:loaded');
      if (loaded.kind === 'vcard') {
        const parsed = await parseVcardsOffThread(loaded.text, (d, t) => live && progress(d, t));
        if (live) toPreview(loaded, parsed);
        return;
      }
      const table = readCsvTable(loaded.text);
      if (table.records.length < 2) throw new Error('文件里没有联系人（只有表头或为空）');
      if (table.layout === 'other' || !mapIsUsable(table.map)) {
        if (live) setState({ step: 'mapping', file: loaded, table, map: table.map });
        return;
      }
      const parsed = await csvToDraftsInSteps(table, table.map, (d, t) => live && progress(d, t));
      if (live) toPreview(loaded, parsed);
    })().catch((error: unknown) => live && setState({ step: 'failed', message: message(error) }));
    return () => {
      live = false;
    };
  }, [file, progress, toPreview]);

  const confirmMapping = useCallback(async () => {
    if (state.step !== 'mapping') return;
    const { file: loaded, table, map } = state;
    try {
      toPreview(loaded, await csvToDraftsInSteps(table, map, progress));
    } catch (error) {
      setState({ step: 'failed', message: message(error) });
    }
  }, [state, progress, toPreview]);

  const confirm = useCallback(async () => {
    if (state.step !== 'preview') return;
    performance.mark('import:confirm');
    const outcome = buildImport(state.preview, state.choice, {
      owner: ownerId,
      categories,
      reminders,
      newId,
      stamp: now(),
    });
    const previous = state;
    setState({ step: 'writing', count: outcome.added.length + outcome.merged.length });
    const ok = await onImport(outcome);
    if (ok) onDone();
    else setState({ ...previous, error: '导入失败，未写入任何联系人。' });
  }, [state, ownerId, categories, reminders, onImport, onDone]);

  return { state, setState, confirmMapping, confirm };
}
