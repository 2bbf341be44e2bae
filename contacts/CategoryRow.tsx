import { useState } from 'react';
import { categoryDisplayName, categoryPalette, type Category } from '../data/records';
import { renamePatch } from './managerRules';

interface CategoryRowProps {
  category: Category;
  count: number;
  paletteOpen: boolean;
  confirming: boolean;
  onTogglePalette: () => void;
  onPickColor: (color: string) => void;
  onRename: (name: string) => void;
  onAskDelete: () => void;
  onConfirmDelete: () => void;
  onCancelDelete: () => void;
}

export function CategoryRow(props: CategoryRowProps) {
  const { category, count, paletteOpen, confirming } = props;
  // The field keeps what is typed while the dialog is open; it is not reloaded from the list.
  const [name, setName] = useState(() => categoryDisplayName(category));
  const displayName = categoryDisplayName(category);

  const leaveName = () => {
    const next = renamePatch(name, displayName);
    if (next !== null) props.onRename(next);
  };

  return (
    <div className="cm-row-wrap">
      <div className="cm-row">
        <button
          type="button"
          className="cm-dot"
          aria-label={`${displayName} 的颜色`}
          aria-expanded={paletteOpen}
          style={{ background: category.color, boxShadow: `0 0 8px ${category.color}88` }}
          onClick={props.onTogglePalette}
        />
        <input
          className="cm-name"
          aria-label="分类名"
          value={name}
          onChange={(e) => setName(e.target.value)}
          onBlur={leaveName}
        />
        <span className="cm-count">{count} 人</span>
        {confirming ? (
          <>
            <button type="button" className="cm-action cm-confirm" onClick={props.onConfirmDelete}>
              确认删
            </button>
            <button type="button" className="cm-action" onClick={props.onCancelDelete}>
              取消
            </button>
          </>
        ) : (
          <button type="button" className="cm-action" onClick={props.onAskDelete}>
            删除
          </button>
        )}
      </div>
      {paletteOpen && (
        <div className="cm-palette" role="group" aria-label="颜色">
          {categoryPalette.map((color) => (
            <button
              key={color}
              type="button"
              aria-label={color}
              aria-pressed={color === category.color}
              className="cm-swatch"
              style={{
                background: color,
                boxShadow: color === category.color ? `0 0 0 2px var(--space-600), 0 0 0 3px ${color}` : undefined,
              }}
              onClick={() => props.onPickColor(color)}
            />
          ))}
        </div>
      )}
    </div>
  );
}
