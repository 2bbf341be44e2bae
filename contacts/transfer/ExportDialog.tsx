// Export: which contacts (ticked, the filtered rows, or all) and which format; the file
// goes where the user chooses in the save dialog.
import { useState } from 'react';
import type { Category, Contact, ReminderMap } from '../../data/records';
import { ModalCard } from '../ModalCard';
import { exportCsv } from './exportCsv';
import { exportVcards } from './exportVcard';
import { csvKind, saveTextFile, vcardKind } from './saveFile';
import './transfer.css';

export interface ExportScope {
  ticked: string[];
  visible: string[];
}

export interface ExportDialogProps {
  contacts: readonly Contact[];
  categories: readonly Category[];
  reminders: ReminderMap;
  scope: ExportScope;
  onClose(): void;
  onDone(message: string, type?: 'ok' | 'err'): void;
}

type Which = 'ticked' | 'visible' | 'all';
type Format = 'vcard' | 'csv';

function stampForName(): string {
  const d = new Date();
  const two = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}`;
}

export function ExportDialog({ contacts, categories, reminders, scope, onClose, onDone }: ExportDialogProps) {
  const filtered = scope.visible.length < contacts.length;
  const [which, setWhich] = useState<Which>(scope.ticked.length ? 'ticked' : filtered ? 'visible' : 'all');
  const [format, setFormat] = useState<Format>('vcard');
  const [busy, setBusy] = useState(false);

  const options: [Which, string, number][] = [
    ...(scope.ticked.length ? [['ticked', '已勾选的联系人', scope.ticked.length] as [Which, string, number]] : []),
    ...(filtered ? [['visible', '当前筛选的联系人', scope.visible.length] as [Which, string, number]] : []),
    ['all', '全部联系人', contacts.length],
  ];

  const run = async () => {
    const ids = which === 'all' ? null : new Set(which === 'ticked' ? scope.ticked : scope.visible);
    const chosen = ids ? contacts.filter((c) => ids.has(c.id)) : contacts;
    setBusy(true);
    try {
      const text =
        format === 'vcard' ? exportVcards(chosen, categories, reminders) : exportCsv(chosen, categories, reminders);
      const name = `Tenvra联系人-${stampForName()}.${format === 'vcard' ? 'vcf' : 'csv'}`;
      const where = await saveTextFile(name, text, format === 'vcard' ? vcardKind : csvKind);
      if (where) {
        onDone(`已导出 ${chosen.length} 位联系人`);
        onClose();
      }
    } catch (error) {
      console.warn('[exportContacts]', error);
      onDone(`导出失败：${error instanceof Error ? error.message : String(error)}`, 'err');
    } finally {
      setBusy(false);
    }
  };

  return (
    <ModalCard title="导出联系人" maxWidth={440} onClose={onClose} onEscape={onClose}>
      <div className="tr-options">
        <div>
          <h3>导出哪些</h3>
          <div className="tr-choices" role="radiogroup" aria-label="导出哪些">
            {options.map(([value, label, n]) => (
              <label key={value} className={which === value ? 'tr-choice is-on' : 'tr-choice'}>
                <input type="radio" name="export-which" checked={which === value} onChange={() => setWhich(value)} />
                {label}（{n}）
              </label>
            ))}
          </div>
        </div>
        <div>
          <h3>格式</h3>
          <div className="tr-choices" role="radiogroup" aria-label="格式">
            {(
              [
                ['vcard', 'vCard 4.0（.vcf）'],
                ['csv', 'CSV（UTF-8，表格软件可直接打开）'],
              ] as [Format, string][]
            ).map(([value, label]) => (
              <label key={value} className={format === value ? 'tr-choice is-on' : 'tr-choice'}>
                <input type="radio" name="export-format" checked={format === value} onChange={() => setFormat(value)} />
                {label}
              </label>
            ))}
          </div>
        </div>
        <p className="tr-mute">包含分类和提醒间隔；再次导入可原样恢复。</p>
      </div>
      <div className="tr-actions">
        <button type="button" className="tr-cancel" onClick={onClose}>
          取消
        </button>
        <button type="button" className="btn-gold tr-go" disabled={busy} onClick={() => void run()}>
          {busy ? '正在导出…' : '导出'}
        </button>
      </div>
    </ModalCard>
  );
}
