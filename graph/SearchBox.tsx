import { useId, useMemo, useState, type KeyboardEvent } from 'react';
import { contactColor, type CatColor, type Contact } from '../data/records';
import { searchContacts } from './search';
import { comboKeyEffect } from './searchCombo';

export interface SearchBoxProps {
  contacts: readonly Contact[];
  catColor: CatColor;
  onLocate(contact: Contact): void;
}

function MagnifierIcon() {
  return (
    <svg
      width="15"
      height="15"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth="2"
      strokeLinecap="round"
      aria-hidden="true"
    >
      <circle cx="11" cy="11" r="7" />
      <path d="M20 20l-3.5-3.5" />
    </svg>
  );
}

export function SearchBox({ contacts, catColor, onLocate }: SearchBoxProps) {
  const [text, setText] = useState('');
  const [active, setActive] = useState(-1);
  const listId = useId();
  const results = useMemo(() => searchContacts(contacts, text), [contacts, text]);
  const optionId = (index: number) => `${listId}-${index}`;

  const change = (value: string) => {
    setText(value);
    setActive(-1);
  };
  const choose = (contact: Contact) => {
    change('');
    onLocate(contact);
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    // Enter and arrows belong to the input method while it is composing.
    if (e.nativeEvent.isComposing) return;
    const effect = comboKeyEffect(e.key, active, results.length, text !== '');
    if (!effect) return;
    e.preventDefault();
    // Escape that empties the field does not also close the contact panel.
    e.stopPropagation();
    if (effect.kind === 'move') setActive(effect.index);
    else if (effect.kind === 'choose') choose(results[effect.index]!);
    else change('');
  };

  return (
    <div className="star-search">
      <div className="star-search-pill glass">
        <span className="star-search-icon">
          <MagnifierIcon />
        </span>
        <input
          className="star-search-input text-xs"
          value={text}
          placeholder="搜索并定位到某人…"
          aria-label="搜索联系人"
          role="combobox"
          aria-autocomplete="list"
          aria-expanded={results.length > 0}
          aria-controls={results.length > 0 ? listId : undefined}
          aria-activedescendant={active >= 0 && results[active] ? optionId(active) : undefined}
          onChange={(e) => change(e.target.value)}
          onKeyDown={onKeyDown}
          spellCheck={false}
          autoComplete="off"
        />
        {text !== '' && (
          <button type="button" className="star-search-clear" aria-label="清除搜索" onClick={() => change('')}>
            ✕
          </button>
        )}
      </div>
      {results.length > 0 && (
        <div id={listId} className="star-search-results glass-strong fade-up" role="listbox" aria-label="搜索结果">
          {results.map((c, index) => {
            const col = contactColor(c, catColor);
            return (
              <button
                key={c.id}
                id={optionId(index)}
                type="button"
                role="option"
                tabIndex={-1}
                aria-selected={index === active}
                className={index === active ? 'star-search-row is-active' : 'star-search-row'}
                onMouseDown={(e) => e.preventDefault()}
                onMouseEnter={() => setActive(index)}
                onClick={() => choose(c)}
              >
                <span
                  className="star-search-avatar"
                  style={{ background: `radial-gradient(circle at 35% 30%, ${col}, ${col}99)` }}
                  aria-hidden="true"
                >
                  {Array.from(c.name ?? '')[0] ?? '·'}
                </span>
                <span className="star-search-name">{c.name || '—'}</span>
                <span className="star-search-strength text-xs">{c.strength}</span>
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}
