import { useMemo, useState } from 'react';
import { contactColor, type CatColor, type Contact } from '../data/records';
import { searchContacts } from './search';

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
  const results = useMemo(() => searchContacts(contacts, text), [contacts, text]);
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
          onChange={(e) => setText(e.target.value)}
        />
        {text !== '' && (
          <button type="button" className="star-search-clear" aria-label="清除搜索" onClick={() => setText('')}>
            ✕
          </button>
        )}
      </div>
      {results.length > 0 && (
        <div className="star-search-results glass-strong fade-up" role="listbox">
          {results.map((c) => {
            const col = contactColor(c, catColor);
            return (
              <button
                key={c.id}
                type="button"
                role="option"
                aria-selected={false}
                className="star-search-row"
                onClick={() => {
                  setText('');
                  onLocate(c);
                }}
              >
                <span
                  className="star-search-avatar"
                  style={{ background: `radial-gradient(circle at 35% 30%, ${col}, ${col}99)` }}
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
