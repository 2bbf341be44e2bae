import type { CatColor, Category, Contact, ContactPatch } from '../data/records';
import { CategoryPicker, type CreateCategory } from '../graph/CategoryPicker';
import { avatarGradient, avatarInitial, roleCompanyLine } from './contactText';
import { namePatch } from './detailRules';
import { useLeaveCommit } from './useLeaveCommit';

interface DetailHeaderProps {
  contact: Contact;
  accent: string;
  categories: readonly Category[];
  catColor: CatColor;
  onAssign: (contactId: string, categoryId: string | null) => void;
  onCreate?: CreateCategory;
  onSave: (patch: ContactPatch) => void;
}

export function DetailHeader({ contact, accent, categories, catColor, onAssign, onCreate, onSave }: DetailHeaderProps) {
  const name = useLeaveCommit(contact.name ?? '', (typed) => {
    const patch = namePatch(typed, contact.name);
    if (patch) onSave(patch);
  });
  return (
    <div className="dp-header">
      <div
        className="dp-avatar"
        data-color={accent}
        style={{ background: avatarGradient(accent), boxShadow: `0 0 30px ${accent}88` }}
      >
        {avatarInitial(contact.name)}
      </div>
      <input
        className="dp-name"
        aria-label="姓名"
        value={name.text}
        onChange={(e) => name.change(e.target.value)}
        onBlur={name.flush}
      />
      <div className="dp-subline">{roleCompanyLine(contact)}</div>
      <CategoryPicker
        value={contact.category_id}
        size="md"
        categories={categories}
        catColor={catColor}
        onChange={(categoryId) => onAssign(contact.id, categoryId)}
        onCreate={onCreate}
      />
    </div>
  );
}
