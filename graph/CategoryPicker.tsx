import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from 'react';
import { createPortal } from 'react-dom';
import {
  categoryDisplayName,
  categoryPalette,
  defaultCategoryColor,
  type CatColor,
  type Category,
} from '../data/records';
import { menuKeyTarget } from './menuKeys';
import { menuPlace, type MenuPlace } from './menuPlacement';
import './CategoryPicker.css';

/** Creates a category; resolves to the new category, or null/undefined when it failed. */
export type CreateCategory = (name: string, color: string) => Promise<Category | null | undefined>;

export interface CategoryPickerProps {
  value: string | null | undefined;
  categories: readonly Category[];
  catColor: CatColor;
  onChange: (categoryId: string | null) => void;
  onCreate?: CreateCategory;
  size?: 'sm' | 'md';
}

export function CategoryPicker({ value, categories, catColor, onChange, onCreate, size = 'sm' }: CategoryPickerProps) {
  const [open, setOpen] = useState(false);
  const [formShown, setFormShown] = useState(false);
  const [name, setName] = useState('');
  const [color, setColor] = useState<string>(defaultCategoryColor);
  const [busy, setBusy] = useState(false);
  // The ref guards against a second Enter arriving before the busy state re-renders.
  const busyRef = useRef(false);
  const rootRef = useRef<HTMLDivElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const chipRef = useRef<HTMLButtonElement>(null);
  const [place, setPlace] = useState<MenuPlace | null>(null);

  // The menu lives at the end of the page: the keyboard is taken there when it opens (to the
  // current category, else the first entry) and brought back to the chip when it closes.
  const menuItems = () => [...(menuRef.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
  // Hidden until it has been placed, and a hidden entry cannot take focus.
  const placed = place !== null;
  useEffect(() => {
    if (!open || !placed) return;
    const items = menuItems();
    (items.find((el) => el.classList.contains('cat-menu-row-current')) ?? items[0])?.focus({ preventScroll: true });
  }, [open, placed]);
  const closeToChip = () => {
    setOpen(false);
    setFormShown(false);
    chipRef.current?.focus({ preventScroll: true });
  };
  const onMenuKey = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === 'Escape' || e.key === 'Tab') {
      // Escape belongs to the menu; it must not also close the surrounding panel.
      e.preventDefault();
      e.stopPropagation();
      closeToChip();
      return;
    }
    if (e.target instanceof HTMLInputElement) return;
    const items = menuItems();
    const at = items.indexOf(e.target as HTMLElement);
    const next = menuKeyTarget(e.key, at, items.length);
    if (next < 0) return;
    e.preventDefault();
    items[next]!.focus({ preventScroll: true });
  };

  useEffect(() => {
    if (!open) return;
    const inside = (target: EventTarget | null) =>
      target instanceof Node && (!!rootRef.current?.contains(target) || !!menuRef.current?.contains(target));
    const close = () => {
      setOpen(false);
      setFormShown(false);
    };
    const onPress = (e: globalThis.MouseEvent) => {
      if (!inside(e.target)) close();
    };
    // The menu stays where it opened on screen; when the list under it scrolls it would point
    // at another row, so it closes.
    const onScroll = (e: Event) => {
      if (!inside(e.target)) close();
    };
    document.addEventListener('mousedown', onPress);
    document.addEventListener('scroll', onScroll, true);
    window.addEventListener('resize', close);
    return () => {
      document.removeEventListener('mousedown', onPress);
      document.removeEventListener('scroll', onScroll, true);
      window.removeEventListener('resize', close);
    };
  }, [open]);

  // Placed against the window, outside any scrolling card, so the last rows' menus are not cut off.
  useLayoutEffect(() => {
    const root = rootRef.current;
    const menu = menuRef.current;
    if (!open || !root || !menu) {
      setPlace(null);
      return;
    }
    const box = root.getBoundingClientRect();
    setPlace(
      menuPlace(
        box,
        { width: menu.offsetWidth, height: menu.offsetHeight },
        { width: window.innerWidth, height: window.innerHeight },
      ),
    );
  }, [open, formShown, categories.length, value]);

  const choose = (id: string | null) => {
    onChange(id);
    closeToChip();
  };

  const create = async () => {
    const trimmed = name.trim();
    if (!trimmed || !onCreate || busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    let created: Category | null | undefined = null;
    try {
      created = await onCreate(trimmed, color);
    } catch {
      // The owner reports its own failures; a throw counts as "nothing created".
      created = null;
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
    if (!created) return;
    onChange(created.id);
    setOpen(false);
    setFormShown(false);
    setName('');
    setColor(defaultCategoryColor);
  };

  const onNameKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') {
      // Enter that confirms an input-method candidate is not a submit.
      if (e.nativeEvent.isComposing) return;
      e.preventDefault();
      void create();
    } else if (e.key === 'Escape') {
      // Escape belongs to the form here; it must not also close the surrounding panel.
      e.stopPropagation();
      setFormShown(false);
    }
  };

  // The picker sits inside clickable rows; its clicks act on the picker only.
  const stopClick = (e: MouseEvent) => e.stopPropagation();

  const current = value ? categories.find((c) => c.id === value) : undefined;
  const currentColor = value ? catColor[value] : undefined;

  return (
    <div className="cat-picker" ref={rootRef} onClick={stopClick}>
      <button
        ref={chipRef}
        type="button"
        className={`cat-chip cat-chip-${size}${value ? '' : ' cat-chip-empty'}`}
        style={
          value
            ? { background: currentColor ? `${currentColor}22` : undefined, color: currentColor ?? '#999' }
            : undefined
        }
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        {value ? (
          <>
            <span className="cat-dot" style={{ width: 8, height: 8, background: currentColor ?? '#666' }} />
            <span className="cat-chip-name">{current ? categoryDisplayName(current) : '—'}</span>
          </>
        ) : (
          '＋ 归类'
        )}
      </button>
      {open &&
        createPortal(
          <div
            ref={menuRef}
            className="cat-menu glass-strong fade-up"
            role="menu"
            aria-label="分类"
            onKeyDown={onMenuKey}
            style={place ? { left: place.left, top: place.top } : { left: 0, top: 0, visibility: 'hidden' }}
          >
            {categories.map((c) => (
              <button
                key={c.id}
                type="button"
                role="menuitem"
                className={`cat-menu-row${c.id === value ? ' cat-menu-row-current' : ''}`}
                onClick={() => choose(c.id)}
              >
                <span className="cat-dot" style={{ width: 10, height: 10, background: c.color }} />
                <span className="cat-menu-name">{categoryDisplayName(c)}</span>
              </button>
            ))}
            {value && (
              <div className="cat-menu-section">
                <button
                  type="button"
                  role="menuitem"
                  className="cat-menu-row cat-menu-clear"
                  onClick={() => choose(null)}
                >
                  ✕ 取消分类
                </button>
              </div>
            )}
            {onCreate && !formShown && (
              <div className="cat-menu-section">
                <button
                  type="button"
                  role="menuitem"
                  className="cat-menu-row cat-menu-new"
                  onClick={() => setFormShown(true)}
                >
                  ＋ 新建分类
                </button>
              </div>
            )}
            {onCreate && formShown && (
              <div className="cat-menu-section cat-form">
                <input
                  className="cat-form-input"
                  placeholder="分类名，如 客户"
                  aria-label="分类名"
                  autoFocus
                  value={name}
                  onChange={(e) => setName(e.target.value)}
                  onKeyDown={onNameKey}
                />
                <div className="cat-swatches">
                  {categoryPalette.map((swatch) => (
                    <button
                      key={swatch}
                      type="button"
                      aria-label={swatch}
                      aria-pressed={swatch === color}
                      className={`cat-swatch${swatch === color ? ' cat-swatch-chosen' : ''}`}
                      style={{
                        background: swatch,
                        boxShadow: swatch === color ? `0 0 0 2px var(--space-700), 0 0 0 3px ${swatch}` : undefined,
                      }}
                      onClick={() => setColor(swatch)}
                    />
                  ))}
                </div>
                <button
                  type="button"
                  className="cat-form-submit"
                  disabled={busy || !name.trim()}
                  onClick={() => void create()}
                >
                  {busy ? '创建中…' : '创建并归类'}
                </button>
              </div>
            )}
          </div>,
          document.body,
        )}
    </div>
  );
}
