// The contacts view's "导入", "导出" and "可能重复" buttons.
import { useDeferredValue, useMemo } from 'react';
import type { Contact } from '../../data/records';
import { findDuplicatePairs } from './duplicates';

interface TransferButtonsProps {
  contacts: readonly Contact[];
  onImport?: () => void;
  onExport?: () => void;
  onDuplicates?: () => void;
}

export function TransferButtons({ contacts, onImport, onExport, onDuplicates }: TransferButtonsProps) {
  // The count may lag an edit by a render; the edit itself must not wait for it.
  const counted = useDeferredValue(contacts);
  const pairs = useMemo(() => (onDuplicates ? findDuplicatePairs(counted).length : 0), [counted, onDuplicates]);
  return (
    <>
      {onImport && (
        <button type="button" className="ct-tool" onClick={onImport}>
          导入
        </button>
      )}
      {onExport && (
        <button type="button" className="ct-tool" onClick={onExport}>
          导出
        </button>
      )}
      {onDuplicates && (
        <button type="button" className="ct-tool" onClick={onDuplicates}>
          可能重复{pairs > 0 ? <b className="ct-tool-count">{pairs}</b> : null}
        </button>
      )}
    </>
  );
}
