// The contacts whose reminder has come due, most overdue first, each one click from being logged.
import { useEffect, useRef, type KeyboardEvent } from 'react';
import type { Contact } from '../data/records';
import { overdueText, type DueEntry } from './due';
import { ContactLine } from './ContactLine';

export interface NoticeControls {
  enabled: boolean;
  time: string;
}

export interface DueCardProps {
  due: readonly DueEntry<Contact>[];
  onSelect: (contact: Contact) => void;
  onLog: (contactId: string) => void;
  /** The desktop notice's settings; absent where the app cannot notify (the web version). */
  notice?: NoticeControls;
  onNotice?: (settings: NoticeControls) => void;
  /** Raised each time the list is to be brought into view (a click on the notice). */
  focusKey?: number;
}

export function DueCard({ due, onSelect, onLog, notice, onNotice, focusKey = 0 }: DueCardProps) {
  const card = useRef<HTMLElement>(null);
  useEffect(() => {
    if (focusKey > 0) card.current?.scrollIntoView?.({ block: 'start' });
  }, [focusKey]);

  return (
    <section ref={card} className="insights-card glass due-card" aria-label="该联系了" id="due-list">
      <header className="insights-card-header">
        <h3 className="insights-card-title">
          该联系了 <span className="due-count">{due.length}</span>
        </h3>
        {notice && onNotice ? <NoticeSettingsLine notice={notice} onNotice={onNotice} /> : null}
      </header>
      {due.length === 0 ? (
        <p className="maint-empty">没有到期的提醒</p>
      ) : (
        <ul className="maint-list">
          {due.map(({ contact, overdueDays }) => (
            <DueRow key={contact.id} contact={contact} overdueDays={overdueDays} onSelect={onSelect} onLog={onLog} />
          ))}
        </ul>
      )}
    </section>
  );
}

function NoticeSettingsLine({ notice, onNotice }: { notice: NoticeControls; onNotice: (n: NoticeControls) => void }) {
  return (
    <div className="due-notice text-xs">
      <label className="due-notice-part">
        <input
          type="checkbox"
          checked={notice.enabled}
          onChange={(e) => onNotice({ ...notice, enabled: e.target.checked })}
        />
        桌面通知
      </label>
      <label className="due-notice-part">
        每天
        <input
          type="time"
          className="due-time"
          aria-label="通知时间"
          value={notice.time}
          disabled={!notice.enabled}
          onChange={(e) => {
            if (/^\d{2}:\d{2}$/.test(e.target.value)) onNotice({ ...notice, time: e.target.value });
          }}
        />
      </label>
    </div>
  );
}

interface RowProps {
  contact: Contact;
  overdueDays: number;
  onSelect: (contact: Contact) => void;
  onLog: (contactId: string) => void;
}

function DueRow({ contact, overdueDays, onSelect, onLog }: RowProps) {
  const onKey = (e: KeyboardEvent) => {
    if (e.target === e.currentTarget && (e.key === 'Enter' || e.key === ' ')) {
      e.preventDefault();
      onSelect(contact);
    }
  };
  return (
    <li className="maint-row due-row" role="button" tabIndex={0} onClick={() => onSelect(contact)} onKeyDown={onKey}>
      <ContactLine contact={contact} />
      <span className={overdueDays > 0 ? 'maint-days text-xs' : 'maint-days due-today text-xs'}>
        {overdueText(overdueDays)}
      </span>
      <button
        type="button"
        className="due-log text-xs"
        onClick={(e) => {
          // Logging must not also open the panel.
          e.stopPropagation();
          onLog(contact.id);
        }}
      >
        ✓ 记一次联系
      </button>
    </li>
  );
}
