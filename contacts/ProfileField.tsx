import type { ContactPatch } from '../data/records';
import { isCalendarDate, profileFieldPatch, type ProfileFieldName } from './detailRules';
import { useLeaveCommit } from './useLeaveCommit';

interface ProfileFieldProps {
  field: ProfileFieldName;
  label: string;
  value: string | null;
  placeholder?: string;
  date?: boolean;
  wide?: boolean;
  multiline?: boolean;
  onSave: (patch: ContactPatch) => void;
}

/** One labelled profile field; leaving it saves the trimmed text, or null when emptied. */
export function ProfileField({ field, label, value, placeholder, date, wide, multiline, onSave }: ProfileFieldProps) {
  const { text, change, flush } = useLeaveCommit(value ?? '', (typed) => {
    const patch = profileFieldPatch(field, typed, value);
    if (patch) onSave(patch);
  });
  // A stored birthday in another form cannot be shown by a date field; it is edited as text instead.
  const inputType = date && (!value || isCalendarDate(value)) ? 'date' : 'text';
  return (
    <label className={`dp-field${wide ? ' dp-field-wide' : ''}`}>
      <span className="dp-label">{label}</span>
      {multiline ? (
        <textarea
          className="dp-input dp-textarea"
          rows={3}
          placeholder={placeholder}
          value={text}
          onChange={(e) => change(e.target.value)}
          onBlur={flush}
        />
      ) : (
        <input
          className={`dp-input${inputType === 'date' && !text ? ' dp-input-unset-date' : ''}`}
          type={inputType}
          placeholder={placeholder}
          value={text}
          onChange={(e) => change(e.target.value)}
          onBlur={flush}
        />
      )}
    </label>
  );
}
