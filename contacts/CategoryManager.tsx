import { useState, type KeyboardEvent } from 'react';
import { categoryPalette, defaultCategoryColor, type Category, type CategoryPatch } from '../data/records';
import { CategoryRow } from './CategoryRow';
import { ModalCard } from './ModalCard';
import './CategoryManager.css';

/** Colours offered when creating here: the first six of the palette. */
const creationColors = categoryPalette.slice(0, 6);

export interface CategoryManagerProps {
  categories: readonly Category[];
  counts: Readonly<Record<string, number>>;
  onClose: () => void;
  onUpdate: (categoryId: string, patch: CategoryPatch) => void;
  onDelete: (categoryId: string) => void;
  onCreate?: (name: string, color: string) => unknown;
}

export function CategoryManager({ categories, counts, onClose, onUpdate, onDelete, onCreate }: CategoryManagerProps) {
  const [paletteFor, setPaletteFor] = useState<string | null>(null);
  const [confirming, setConfirming] = useState<string | null>(null);
  const [newName, setNewName] = useState('');
  const [newColor, setNewColor] = useState<string>(defaultCategoryColor);

  const create = () => {
    const name = newName.trim();
    if (!name || !onCreate) return;
    void onCreate(name, newColor);
    setNewName('');
  };

  const onNewKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key !== 'Enter' || e.nativeEvent.isComposing) return;
    e.preventDefault();
    create();
  };

  return (
    <ModalCard title="管理分类" maxWidth={448} onClose={onClose} onEscape={onClose}>
      <div className="cm-list">
        {categories.length === 0 && <div className="cm-empty">还没有分类</div>}
        {categories.map((category) => (
          <CategoryRow
            key={category.id}
            category={category}
            count={counts[category.id] ?? 0}
            paletteOpen={paletteFor === category.id}
            confirming={confirming === category.id}
            onTogglePalette={() => setPaletteFor((id) => (id === category.id ? null : category.id))}
            onPickColor={(color) => {
              onUpdate(category.id, { color });
              setPaletteFor(null);
            }}
            onRename={(name) => onUpdate(category.id, { name })}
            onAskDelete={() => setConfirming(category.id)}
            onConfirmDelete={() => {
              onDelete(category.id);
              setConfirming(null);
            }}
            onCancelDelete={() => setConfirming(null)}
          />
        ))}
      </div>
      {onCreate && (
        <div className="cm-create">
          <div className="cm-create-colors">
            {creationColors.map((color) => (
              <button
                key={color}
                type="button"
                aria-label={color}
                aria-pressed={color === newColor}
                className={`cm-create-dot${color === newColor ? ' cm-create-dot-chosen' : ''}`}
                style={{ background: color }}
                onClick={() => setNewColor(color)}
              />
            ))}
          </div>
          <input
            className="mc-input cm-create-input"
            placeholder="新建分类…"
            aria-label="新建分类"
            value={newName}
            onChange={(e) => setNewName(e.target.value)}
            onKeyDown={onNewKey}
          />
          <button type="button" className="mc-gold cm-create-button" disabled={!newName.trim()} onClick={create}>
            新建
          </button>
        </div>
      )}
    </ModalCard>
  );
}
