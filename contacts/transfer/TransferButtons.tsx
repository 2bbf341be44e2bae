// The contacts view's "导入", "导出" and "可能重复" buttons.
import type { Contact } from '../../data/records';
import { useDuplicateCount } from './useDuplicateCount';

interface TransferButtonsProps {
  contacts: readonly Contact[];
  onImport?: () => void;
  onExport?: () => void;
  onDuplicates?: () => void;
}

export function TransferButtons({ contacts, onImport, onExport, onDuplicates }: TransferButtonsProps) {
  const pairs = useDuplicateCount(contacts, Boolean(onDuplicates));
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
