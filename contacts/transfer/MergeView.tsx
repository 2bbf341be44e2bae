// Two contacts side by side with a choice on every field where they differ.
import { useState, type ReactNode } from 'react';
import type { Category, Contact, ReminderMap } from '../../data/records';
import { categoryDisplayName } from '../../data/records';
import { contactLabels } from '../../data/tables';
import { defaultChoices, differingFields, mergeFields, type MergeChoices, type Side } from './merge';

interface MergeViewProps {
  a: Contact;
  b: Contact;
  categories: readonly Category[];
  reminders: ReminderMap;
  busy: boolean;
  onBack(): void;
  onMerge(choices: MergeChoices): void;
}

function Pick({
  name,
  side,
  checked,
  onPick,
  children,
}: {
  name: string;
  side: Side | 'none';
  checked: boolean;
  onPick(): void;
  children: ReactNode;
}) {
  return (
    <label>
      <input type="radio" name={name} value={side} checked={checked} onChange={onPick} />
      <span>{children}</span>
    </label>
  );
}

export function MergeView({ a, b, categories, reminders, busy, onBack, onMerge }: MergeViewProps) {
  const [choices, setChoices] = useState<MergeChoices>(() => defaultChoices(a, b, reminders));
  const differing = new Set(differingFields(a, b));
  const categoryName = (id: string | null) => {
    const c = id ? categories.find((x) => x.id === id) : undefined;
    return c ? categoryDisplayName(c) : '无分类';
  };
  const reminderText = (id: string) => (reminders[id] ? `每 ${reminders[id].frequency_days} 天` : '无提醒');
  const shown = mergeFields.filter((f) => a[f] || b[f]);

  return (
    <>
      <table className="tr-merge">
        <thead>
          <tr>
            <th />
            <th>保留</th>
            <th>合并进来（之后删除）</th>
          </tr>
        </thead>
        <tbody>
          {shown.map((f) =>
            differing.has(f) ? (
              <tr key={f}>
                <th>{contactLabels[f]}</th>
                {(['a', 'b'] as Side[]).map((side) => (
                  <td key={side}>
                    <Pick
                      name={`merge-${f}`}
                      side={side}
                      checked={(choices.fields[f] ?? 'a') === side}
                      onPick={() => setChoices({ ...choices, fields: { ...choices.fields, [f]: side } })}
                    >
                      {(side === 'a' ? a : b)[f]}
                    </Pick>
                  </td>
                ))}
              </tr>
            ) : (
              <tr key={f}>
                <th>{contactLabels[f]}</th>
                <td colSpan={2} className="tr-same">
                  {a[f] || b[f]}
                </td>
              </tr>
            ),
          )}
          <tr>
            <th>分类</th>
            {a.category_id === b.category_id ? (
              <td colSpan={2} className="tr-same">
                {categoryName(a.category_id)}
              </td>
            ) : (
              (['a', 'b'] as Side[]).map((side) => (
                <td key={side}>
                  <Pick
                    name="merge-category"
                    side={side}
                    checked={choices.category === side}
                    onPick={() => setChoices({ ...choices, category: side })}
                  >
                    {categoryName((side === 'a' ? a : b).category_id)}
                  </Pick>
                </td>
              ))
            )}
          </tr>
          <tr>
            <th>提醒</th>
            {!reminders[a.id] && !reminders[b.id] ? (
              <td colSpan={2} className="tr-same">
                无提醒
              </td>
            ) : (
              (['a', 'b'] as Side[]).map((side) => {
                // A side without a reminder stands for keeping none.
                const id = (side === 'a' ? a : b).id;
                const value = reminders[id] ? side : 'none';
                return (
                  <td key={side}>
                    <Pick
                      name="merge-reminder"
                      side={value}
                      checked={choices.reminder === value}
                      onPick={() => setChoices({ ...choices, reminder: value })}
                    >
                      {reminderText(id)}
                    </Pick>
                  </td>
                );
              })
            )}
          </tr>
          <tr>
            <th>备注</th>
            <td colSpan={2} className="tr-same">
              两份备注都会保留
            </td>
          </tr>
          <tr>
            <th>联系次数</th>
            <td colSpan={2} className="tr-same">
              合计 {(a.interaction_count ?? 0) + (b.interaction_count ?? 0)} 次，最近联系取较晚的一次
            </td>
          </tr>
        </tbody>
      </table>
      <div className="tr-actions">
        <button type="button" className="tr-cancel" disabled={busy} onClick={onBack}>
          返回
        </button>
        <button type="button" className="btn-gold tr-go" disabled={busy} onClick={() => onMerge(choices)}>
          {busy ? '正在合并…' : '合并'}
        </button>
      </div>
    </>
  );
}
