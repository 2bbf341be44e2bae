import type { Contact } from '../data/records';
import { isOverdue, lastContactDays, lastContactText } from './detailRules';

interface RelationshipTilesProps {
  contact: Contact;
}

export function RelationshipTiles({ contact }: RelationshipTilesProps) {
  const days = lastContactDays(contact.last_contact_at);
  const tiles: { label: string; value: string | number; warn?: boolean }[] = [
    { label: '联系次数', value: contact.interaction_count ?? 0 },
    { label: '强度分数', value: contact.strength },
    { label: '最近联系', value: lastContactText(days), warn: isOverdue(days) },
    { label: '认识于', value: contact.met_at || '—' },
  ];
  return (
    <section className="dp-section">
      <h2 className="dp-heading">关系</h2>
      <div className="dp-tiles">
        {tiles.map((tile) => (
          <div key={tile.label} className="dp-tile">
            <div className="dp-label">{tile.label}</div>
            <div className={`dp-tile-value${tile.warn ? ' dp-warn' : ''}`} title={String(tile.value)}>
              {tile.value}
            </div>
          </div>
        ))}
      </div>
    </section>
  );
}
