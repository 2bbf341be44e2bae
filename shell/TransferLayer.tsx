// The import, export and duplicates dialogs, and the one file input that imports read
// from (the contacts view's button, the palette and the empty state all open it).
import { useCallback, useMemo, useRef, useState } from 'react';
import type { DuplicatesDialogProps } from '../contacts/transfer/DuplicatesDialog';
import type { ExportDialogProps, ExportScope } from '../contacts/transfer/ExportDialog';
import type { ImportDialogProps } from '../contacts/transfer/ImportDialog';
import type { Category, Contact, ReminderMap } from '../data/records';
import type { ShowToast } from './useToast';
import type { TransferHandlers } from './transferHandlers';
import { deferredView } from './deferred';

// The dialogs, with their parsers and writers, load when first opened.
const ImportDialog = deferredView<ImportDialogProps>(() =>
  import('../contacts/transfer/ImportDialog').then((m) => m.ImportDialog),
);
const ExportDialog = deferredView<ExportDialogProps>(() =>
  import('../contacts/transfer/ExportDialog').then((m) => m.ExportDialog),
);
const DuplicatesDialog = deferredView<DuplicatesDialogProps>(() =>
  import('../contacts/transfer/DuplicatesDialog').then((m) => m.DuplicatesDialog),
);

type Open = null | { kind: 'import'; file: File } | { kind: 'export'; scope: ExportScope } | { kind: 'duplicates' };

export interface TransferActions {
  chooseImportFile(): void;
  openExport(scope?: ExportScope): void;
  openDuplicates(): void;
}

export function useTransfer() {
  const [open, setOpen] = useState<Open>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const actions = useMemo<TransferActions>(
    () => ({
      chooseImportFile: () => fileInput.current?.click(),
      openExport: (scope) => setOpen({ kind: 'export', scope: scope ?? { ticked: [], visible: [] } }),
      openDuplicates: () => setOpen({ kind: 'duplicates' }),
    }),
    [],
  );
  const close = useCallback(() => setOpen(null), []);
  return { open, setOpen, fileInput, actions, close };
}

interface TransferLayerProps {
  transfer: ReturnType<typeof useTransfer>;
  contacts: Contact[];
  categories: Category[];
  reminders: ReminderMap;
  ownerId: string;
  handlers: TransferHandlers;
  showToast: ShowToast;
}

export function TransferLayer({
  transfer,
  contacts,
  categories,
  reminders,
  ownerId,
  handlers,
  showToast,
}: TransferLayerProps) {
  const { open, setOpen, fileInput, close } = transfer;
  return (
    <>
      <input
        ref={fileInput}
        type="file"
        hidden
        aria-label="选择要导入的文件"
        data-testid="import-file"
        accept=".vcf,.vcard,.csv,.txt,text/vcard,text/x-vcard,text/csv"
        onChange={(e) => {
          const file = e.target.files?.[0];
          // Cleared so that choosing the same file again opens it again.
          e.target.value = '';
          if (file) setOpen({ kind: 'import', file });
        }}
      />
      {open?.kind === 'import' && (
        <ImportDialog
          file={open.file}
          contacts={contacts}
          categories={categories}
          reminders={reminders}
          ownerId={ownerId}
          onImport={handlers.importContacts}
          onDone={close}
          onClose={close}
        />
      )}
      {open?.kind === 'export' && (
        <ExportDialog
          contacts={contacts}
          categories={categories}
          reminders={reminders}
          scope={
            open.scope.visible.length ? open.scope : { ticked: open.scope.ticked, visible: contacts.map((c) => c.id) }
          }
          onClose={close}
          onDone={showToast}
        />
      )}
      {open?.kind === 'duplicates' && (
        <DuplicatesDialog
          contacts={contacts}
          categories={categories}
          reminders={reminders}
          onMerge={handlers.mergeContacts}
          onClose={close}
        />
      )}
    </>
  );
}
