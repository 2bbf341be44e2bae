import { contactColor, type CatColor, type Contact } from '../../data/records';
import { avatarBackground, avatarInitial, displayName } from './avatar';
import type { PaletteItem } from './paletteItems';

interface PaletteRowProps {
  id: string;
  item: PaletteItem;
  active: boolean;
  catColor: CatColor;
  onHover: () => void;
  onChoose: () => void;
}

export function PaletteRow({ id, item, active, catColor, onHover, onChoose }: PaletteRowProps) {
  return (
    <li
      id={id}
      role="option"
      aria-selected={active}
      className={active ? 'palette-row is-active' : 'palette-row'}
      onMouseMove={active ? undefined : onHover}
      onClick={onChoose}
    >
      {item.kind === 'contact' ? (
        <ContactRow contact={item.contact} catColor={catColor} />
      ) : (
        <>
          <span className="palette-cmd-badge" aria-hidden>
            ⌘
          </span>
          <span className="palette-row-main">{item.command.label}</span>
          {item.command.hint ? <span className="palette-row-side text-xs">{item.command.hint}</span> : null}
        </>
      )}
    </li>
  );
}

function ContactRow({ contact, catColor }: { contact: Contact; catColor: CatColor }) {
  return (
    <>
      <span
        className="palette-avatar"
        style={{ background: avatarBackground(contactColor(contact, catColor)) }}
        aria-hidden
      >
        {avatarInitial(contact.name)}
      </span>
      <span className="palette-row-main">{displayName(contact.name)}</span>
      {contact.company ? <span className="palette-row-side text-xs">{contact.company}</span> : null}
    </>
  );
}
