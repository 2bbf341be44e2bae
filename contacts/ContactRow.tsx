import { memo, type KeyboardEvent } from 'react';
import { contactColor, strengthColor, type CatColor, type Category, type Contact } from '../data/records';
import { CategoryPicker, type CreateCategory } from '../graph/CategoryPicker';
import { avatarGradient, avatarInitial, roleCompanyLine } from './contactText';
import { strengthBarPercent } from './tableModel';
import { TickBox } from './TickBox';

interface ContactRowProps {
  /** Position in the visible rows, read by the measuring callback. */
  index: number;
  measureRef: (row: HTMLTableRowElement | null) => void;
  contact: Contact;
  ticked: boolean;
  categories: readonly Category[];
  catColor: CatColor;
  onToggle: (contactId: string) => void;
  onSelect: (contact: Contact) => void;
  onAssign: (contactId: string, categoryId: string | null) => void;
  onCreate?: CreateCategory;
  /** The one row that Tab reaches; the arrow keys move it. */
  active: boolean;
  onRowKey: (index: number, key: string) => boolean;
  onRowFocus: (index: number) => void;
}

function ContactRowView({
  index,
  measureRef,
  contact,
  ticked,
  categories,
  catColor,
  onToggle,
  onSelect,
  onAssign,
  onCreate,
  active,
  onRowKey,
  onRowFocus,
}: ContactRowProps) {
  const color = contactColor(contact, catColor);
  const barColor = strengthColor(contact.strength);
  // Keys on the row itself: those in its tick box or category chip stay theirs.
  const onKeyDown = (e: KeyboardEvent<HTMLTableRowElement>) => {
    if (e.target !== e.currentTarget || e.altKey || e.ctrlKey || e.metaKey) return;
    if (e.key === 'Enter') onSelect(contact);
    else if (e.key === ' ') onToggle(contact.id);
    else if (!onRowKey(index, e.key)) return;
    e.preventDefault();
  };
  return (
    <tr
      ref={measureRef}
      data-index={index}
      className={`ct-row${ticked ? ' ct-row-ticked' : ''}`}
      tabIndex={active ? 0 : -1}
      onClick={() => onSelect(contact)}
      onKeyDown={onKeyDown}
      onFocus={(e) => {
        if (e.target === e.currentTarget) onRowFocus(index);
      }}
    >
      <td
        className="ct-tick-cell"
        onClick={(e) => {
          e.stopPropagation();
          onToggle(contact.id);
        }}
      >
        <TickBox checked={ticked} label={`选择 ${contact.name || '联系人'}`} onToggle={() => onToggle(contact.id)} />
      </td>
      <td>
        <div className="ct-name">
          <span className="ct-avatar" style={{ background: avatarGradient(color) }} data-color={color}>
            {avatarInitial(contact.name)}
          </span>
          <span className="ct-name-text">{contact.name || '—'}</span>
        </div>
      </td>
      <td className="ct-dim">{roleCompanyLine(contact)}</td>
      <td className="ct-dim">{contact.industry || '—'}</td>
      <td>
        <CategoryPicker
          value={contact.category_id}
          categories={categories}
          catColor={catColor}
          onChange={(categoryId) => onAssign(contact.id, categoryId)}
          onCreate={onCreate}
        />
      </td>
      <td className="ct-num ct-dim">{contact.interaction_count}</td>
      <td>
        <div className="ct-strength">
          <span className="ct-track">
            <span
              className="ct-bar"
              data-testid="strength-bar"
              style={{ width: `${strengthBarPercent(contact.strength)}%`, background: barColor }}
            />
          </span>
          <span className="ct-strength-num">{contact.strength}</span>
        </div>
      </td>
    </tr>
  );
}

export const ContactRow = memo(ContactRowView);
