// A contact as the insights lists show it: a round initial in its strength colour, the name, and
// role · company beneath.
import { strengthColor, type Contact } from '../data/records';
import { initialOf } from './initial';

export function ContactLine({ contact }: { contact: Contact }) {
  const color = strengthColor(contact.strength);
  const detail = [contact.role, contact.company].filter(Boolean).join(' · ') || '—';
  return (
    <>
      <span
        className="maint-avatar"
        style={{ background: `radial-gradient(circle at 35% 30%, ${color}, ${color}99)` }}
        aria-hidden="true"
      >
        {initialOf(contact.name)}
      </span>
      <span className="maint-text">
        <span className="maint-name">{contact.name || '—'}</span>
        <span className="maint-detail text-xs">{detail}</span>
      </span>
    </>
  );
}
