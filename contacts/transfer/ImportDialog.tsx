import { ModalCard } from '../ModalCard';
import { ColumnMapping } from './ColumnMapping';
import { mapIsUsable } from './csvLayouts';
import { ImportPreviewView } from './ImportPreviewView';
import { useImportFlow, type ImportInputs } from './useImportFlow';
import './transfer.css';

export interface ImportDialogProps extends ImportInputs {
  onClose(): void;
}

const encodingNames: Record<string, string> = {
  'utf-8': 'UTF-8',
  'utf-16le': 'UTF-16',
  'utf-16be': 'UTF-16',
  gb18030: 'GB18030',
};

export function ImportDialog(props: ImportDialogProps) {
  const { state, setState, confirmMapping, confirm } = useImportFlow(props);
  const { onClose } = props;
  const busy = state.step === 'writing';
  return (
    <ModalCard
      title="导入联系人"
      maxWidth={620}
      onClose={busy ? () => undefined : onClose}
      onEscape={busy ? () => undefined : onClose}
    >
      {state.step === 'reading' && (
        <div className="tr-progress" role="status">
          <div className="tr-bar">
            <div style={{ width: `${state.total ? (100 * state.done) / state.total : 0}%` }} />
          </div>
          正在读取{state.total ? ` ${state.done} / ${state.total}` : '…'}
        </div>
      )}
      {state.step === 'failed' && (
        <div className="tr-error" role="alert">
          无法导入：{state.message}。没有写入任何联系人。
        </div>
      )}
      {state.step === 'mapping' && (
        <>
          <p className="tr-mute">没有认出这个表格的格式，请为每一列选择对应的字段：</p>
          <ColumnMapping
            records={state.table.records}
            map={state.map}
            onChange={(map) => setState({ ...state, map })}
          />
        </>
      )}
      {state.step === 'preview' && (
        <>
          <p className="tr-mute">
            {props.file.name}（{state.file.kind === 'vcard' ? 'vCard' : 'CSV'}，{encodingNames[state.file.encoding]}）
          </p>
          <ImportPreviewView
            preview={state.preview}
            choice={state.choice}
            onChoice={(choice) => setState({ ...state, choice })}
          />
          {state.error && (
            <div className="tr-error" role="alert">
              {state.error}
            </div>
          )}
        </>
      )}
      {state.step === 'writing' && (
        <div className="tr-progress" role="status">
          正在写入 {state.count} 位联系人…
        </div>
      )}
      <div className="tr-actions">
        <button type="button" className="tr-cancel" disabled={busy} onClick={onClose}>
          {state.step === 'failed' ? '关闭' : '取消'}
        </button>
        {state.step === 'mapping' && (
          <button
            type="button"
            className="btn-gold tr-go"
            disabled={!mapIsUsable(state.map)}
            onClick={() => void confirmMapping()}
          >
            下一步
          </button>
        )}
        {state.step === 'preview' && (
          <button type="button" className="btn-gold tr-go" onClick={() => void confirm()}>
            确认导入
          </button>
        )}
      </div>
    </ModalCard>
  );
}
