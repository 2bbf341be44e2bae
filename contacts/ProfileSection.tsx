import type { Contact, ContactPatch } from '../data/records';
import { canFill } from './detailRules';
import { ProfileField } from './ProfileField';

interface ProfileSectionProps {
  contact: Contact;
  fillBusy: boolean;
  onFill: () => void;
  onSave: (patch: ContactPatch) => void;
}

export function ProfileSection({ contact, fillBusy, onFill, onSave }: ProfileSectionProps) {
  return (
    <section className="dp-section">
      <h2 className="dp-heading">档案</h2>
      {canFill(contact) && (
        <button type="button" className="dp-fill" disabled={fillBusy} onClick={onFill}>
          {fillBusy ? (
            <>
              <span className="dp-fill-ring spin" aria-hidden="true" /> AI 推断中…
            </>
          ) : (
            '✦ AI 补全行业 / 标签'
          )}
        </button>
      )}
      <div className="dp-grid">
        <ProfileField field="birthday" label="生日" value={contact.birthday} date onSave={onSave} />
        <ProfileField field="phone" label="电话" value={contact.phone} onSave={onSave} />
        <ProfileField field="city" label="城市" value={contact.city} onSave={onSave} />
        <ProfileField field="industry" label="行业" value={contact.industry} onSave={onSave} />
        <ProfileField field="role" label="职位" value={contact.role} onSave={onSave} />
        <ProfileField field="company" label="公司" value={contact.company} onSave={onSave} />
        <ProfileField field="email" label="邮箱" value={contact.email} wide onSave={onSave} />
        <ProfileField
          field="preferences"
          label="喜好"
          value={contact.preferences}
          placeholder="爱好、口味、忌讳…"
          wide
          onSave={onSave}
        />
        <ProfileField
          field="resource_tags"
          label="资源标签"
          value={contact.resource_tags}
          placeholder="逗号分隔"
          wide
          onSave={onSave}
        />
        <ProfileField
          field="notes"
          label="备注"
          value={contact.notes}
          placeholder="记点什么…"
          wide
          multiline
          onSave={onSave}
        />
      </div>
    </section>
  );
}
