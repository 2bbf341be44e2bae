import { useMemo } from 'react';
import type { PaletteCommand } from './mounts';
import type { TransferActions } from './TransferLayer';
import type { ShellView } from './useShortcuts';

export function usePaletteCommands(
  setView: (view: ShellView) => void,
  refresh: () => void,
  openManager: () => void,
  transfer?: TransferActions,
  openDueList?: () => void,
) {
  return useMemo<PaletteCommand[]>(
    () => [
      { id: 'graph', label: '前往 图谱', hint: '视图', run: () => setView('graph') },
      { id: 'contacts', label: '前往 人脉', hint: '视图', run: () => setView('contacts') },
      { id: 'insights', label: '前往 洞察', hint: '视图', run: () => setView('insights') },
      { id: 'refresh', label: '刷新数据', run: refresh },
      { id: 'managecats', label: '管理分类', run: openManager },
      ...(openDueList ? [{ id: 'due', label: '前往 该联系的人', hint: '提醒', run: openDueList }] : []),
      ...(transfer
        ? [
            { id: 'import', label: '导入联系人', hint: 'vCard / CSV', run: transfer.chooseImportFile },
            { id: 'export', label: '导出联系人', hint: 'vCard / CSV', run: () => transfer.openExport() },
            { id: 'duplicates', label: '查找重复联系人', run: transfer.openDuplicates },
          ]
        : []),
    ],
    [setView, refresh, openManager, transfer, openDueList],
  );
}
