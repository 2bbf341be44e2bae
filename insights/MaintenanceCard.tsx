// Strong relationships that have gone quiet, with quick actions on hover.
import type { MouseEvent } from 'react';
import type { Contact } from '../data/records';
import { ContactLine } from './ContactLine';
import type { StaleEntry } from './stats';

export interface MaintenanceCardProps {
  stale: readonly StaleEntry<Contact>[];
  onSelect: (contact: Contact) => void;
  onLog: (contactId: string) => void;
  onDraft: (contact: Contact) => void;
}

export function MaintenanceCard({ stale, onSelect, onLog, onDraft }: MaintenanceCardProps) {
  return (
    <section className="insights-card glass" aria-label="该维护的关系">
      <header className="insights-card-header">
        <h2 className="insights-card-title">该维护的关系</h2>
        <span className="maint-note text-xs">曾经紧密 · 已久未联系</span>
      </header>
      {stale.length === 0 ? (
        <p className="maint-empty">没有久未联系的强关系 👍</p>
      ) : (
        <ul className="maint-list">
          {stale.map(({ contact, days }) => (
            <MaintenanceRow
              key={contact.id}
              contact={contact}
              days={days}
              onSelect={onSelect}
              onLog={onLog}
              onDraft={onDraft}
            />
          ))}
        </ul>
      )}
    </section>
  );
}

interface RowProps {
  contact: Contact;
  days: number;
  onSelect: (contact: Contact) => void;
  onLog: (contactId: string) => void;
  onDraft: (contact: Contact) => void;
}

function MaintenanceRow({ contact, days, onSelect, onLog, onDraft }: RowProps) {
  // The row's own click selects; the action buttons must not also select it.
  const act = (run: () => void) => (e: MouseEvent) => {
    e.stopPropagation();
    run();
  };

  // A list item holding three buttons: the contact itself (the keyboard's way in) and its two
  // actions. A click on the rest of the row, the day badge included, opens the contact too.
  return (
    <li className="maint-row" onClick={() => onSelect(contact)}>
      <button type="button" className="maint-open" onClick={act(() => onSelect(contact))}>
        <ContactLine contact={contact} />
      </button>
      <span className="maint-actions">
        <button type="button" className="maint-action text-xs" onClick={act(() => onDraft(contact))}>
          ✦ AI 起草
        </button>
        <button type="button" className="maint-action text-xs" onClick={act(() => onLog(contact.id))}>
          ✓ 记联系
        </button>
      </span>
      <span className="maint-days text-xs">{days} 天</span>
    </li>
  );
}
