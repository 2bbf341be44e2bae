import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent, type MouseEvent } from 'react';
import type { CatColor, Contact } from '../../data/records';
import type { DueEntry } from '../../insights/due';
import { buildPaletteItems, type PaletteCommand } from './paletteItems';
import { useModal } from '../modal/useModal';
import { paletteKeyEffect } from './paletteKeys';
import { PaletteRow } from './PaletteRow';
import './CommandPalette.css';

export interface CommandPaletteProps {
  open: boolean;
  onClose: () => void;
  contacts: readonly Contact[];
  /** Contacts whose reminder has come due, most overdue first; a "due" query lists them. */
  due?: readonly DueEntry<Contact>[];
  catColor: CatColor;
  onSelectContact: (contact: Contact) => void;
  commands: readonly PaletteCommand[];
}

export function CommandPalette({ open, ...rest }: CommandPaletteProps) {
  // Mounting the dialog afresh on every opening clears the query and the highlight.
  return open ? <PaletteDialog {...rest} /> : null;
}

function PaletteDialog({
  onClose,
  contacts,
  due,
  catColor,
  onSelectContact,
  commands,
}: Omit<CommandPaletteProps, 'open'>) {
  const [query, setQuery] = useState('');
  const [active, setActive] = useState(0);
  const inputRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLUListElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  // Escape anywhere in the panel closes it, not only in the field.
  const onPanelKeyDown = useModal(panelRef, { onEscape: onClose });
  const listId = useId();
  const dueContacts = useMemo(() => due?.map((d) => d.contact) ?? [], [due]);
  const items = useMemo(
    () => buildPaletteItems(query, commands, contacts, dueContacts),
    [query, commands, contacts, dueContacts],
  );

  useEffect(() => {
    listRef.current?.querySelector('[aria-selected="true"]')?.scrollIntoView?.({ block: 'nearest' });
  }, [active]);

  const choose = (index: number) => {
    const item = items[index];
    if (!item) return;
    if (item.kind === 'cmd') item.command.run();
    else onSelectContact(item.contact);
    onClose();
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    // Enter and arrows belong to the input method while it is composing (pinyin, kana…).
    if (e.nativeEvent.isComposing) return;
    const effect = paletteKeyEffect(e.key, active, items.length);
    if (!effect) return;
    e.preventDefault();
    // The panel closes on Escape too; once is enough.
    e.stopPropagation();
    if (effect.kind === 'move') setActive(effect.index);
    else if (effect.kind === 'choose') choose(active);
    else onClose();
  };

  const onBackdropMouseDown = (e: MouseEvent<HTMLDivElement>) => {
    if (e.target === e.currentTarget) onClose();
  };

  // Presses on rows and blank parts of the panel keep the keyboard in the field, so the
  // arrows, Enter and Escape keep working after a click.
  const onPanelMouseDown = (e: MouseEvent<HTMLDivElement>) => {
    if (e.target !== inputRef.current) e.preventDefault();
  };

  const optionId = (index: number) => `${listId}-${index}`;

  return (
    <div className="modal-backdrop palette-backdrop" onMouseDown={onBackdropMouseDown}>
      <div
        ref={panelRef}
        className="palette-panel glass-strong fade-up"
        role="dialog"
        aria-modal="true"
        aria-label="命令面板"
        onMouseDown={onPanelMouseDown}
        onKeyDown={onPanelKeyDown}
      >
        <div className="palette-search">
          <svg className="palette-magnifier" width="16" height="16" viewBox="0 0 16 16" aria-hidden>
            <circle cx="7" cy="7" r="5" fill="none" stroke="currentColor" strokeWidth="1.5" />
            <path d="M11 11l3.5 3.5" stroke="currentColor" strokeWidth="1.5" strokeLinecap="round" />
          </svg>
          <input
            ref={inputRef}
            data-autofocus=""
            className="palette-input"
            role="combobox"
            aria-expanded="true"
            aria-controls={listId}
            aria-activedescendant={items[active] ? optionId(active) : undefined}
            placeholder="搜索联系人，或输入命令…"
            value={query}
            onChange={(e) => {
              setQuery(e.target.value);
              setActive(0);
            }}
            onKeyDown={onKeyDown}
            spellCheck={false}
            autoComplete="off"
          />
          <kbd className="palette-keycap text-xs">ESC</kbd>
        </div>
        <ul ref={listRef} id={listId} className="palette-list" role="listbox">
          {items.length === 0 ? <li className="palette-empty">无匹配</li> : null}
          {items.map((item, index) => (
            <PaletteRow
              key={item.kind === 'cmd' ? `cmd-${item.command.id}` : `contact-${item.contact.id}`}
              id={optionId(index)}
              item={item}
              active={index === active}
              catColor={catColor}
              onHover={() => setActive(index)}
              onChoose={() => choose(index)}
            />
          ))}
        </ul>
      </div>
    </div>
  );
}
