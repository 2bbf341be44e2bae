// What an import will do, before anything is written.
import type { DuplicateChoice, ImportPreview } from './importPlan';
import { reasonTexts } from './duplicates';

interface ImportPreviewViewProps {
  preview: ImportPreview;
  choice: DuplicateChoice;
  onChoice(choice: DuplicateChoice): void;
}

const choices: [DuplicateChoice, string][] = [
  ['skip', '跳过'],
  ['merge', '合并到已有联系人'],
  ['add', '仍然添加'],
];

const shownSkips = 20;

export function ImportPreviewView({ preview, choice, onChoice }: ImportPreviewViewProps) {
  const { fresh, duplicates, skipped, newCategoryNames } = preview;
  return (
    <div className="tr-preview">
      <div className="tr-line" data-testid="import-add-count">
        将添加 <b>{fresh.length + (choice === 'add' ? duplicates.length : 0)}</b> 位联系人
      </div>
      {duplicates.length > 0 && (
        <div className="tr-block">
          <div className="tr-line" data-testid="import-duplicate-count">
            <b>{duplicates.length}</b> 位看起来已经存在（电话、邮箱或姓名和公司相同）
          </div>
          <div className="tr-choices" role="radiogroup" aria-label="相似的联系人">
            {choices.map(([value, label]) => (
              <label key={value} className={choice === value ? 'tr-choice is-on' : 'tr-choice'}>
                <input
                  type="radio"
                  name="dup-choice"
                  value={value}
                  checked={choice === value}
                  onChange={() => onChoice(value)}
                />
                {label}
              </label>
            ))}
          </div>
          <ul className="tr-list">
            {duplicates.slice(0, 5).map((d, i) => (
              <li key={i}>
                {d.draft.name} ↔{' '}
                {d.match.kind === 'existing' ? d.match.contact.name : `${d.match.draft.name}（同一文件）`}
                <span className="tr-mute tr-reason">{reasonTexts[d.reason]}</span>
              </li>
            ))}
            {duplicates.length > 5 && <li className="tr-mute">…… 另有 {duplicates.length - 5} 位</li>}
          </ul>
        </div>
      )}
      {newCategoryNames.length > 0 && <div className="tr-line">将新建分类：{newCategoryNames.join('、')}</div>}
      {skipped.length > 0 && (
        <div className="tr-block">
          <div className="tr-line" data-testid="import-skip-count">
            跳过 <b>{skipped.length}</b> 条：
          </div>
          <ul className="tr-list">
            {skipped.slice(0, shownSkips).map((s, i) => (
              <li key={i}>
                {s.where}：{s.reason}
              </li>
            ))}
            {skipped.length > shownSkips && <li className="tr-mute">…… 另有 {skipped.length - shownSkips} 条</li>}
          </ul>
        </div>
      )}
    </div>
  );
}
