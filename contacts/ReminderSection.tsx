import type { ReminderSetting } from '../data/records';
import { frequencyChoices, reminderFrequency, reminderOn, switchedReminder } from './detailRules';

interface ReminderSectionProps {
  reminder: ReminderSetting | null | undefined;
  onChange: (setting: ReminderSetting) => void;
}

export function ReminderSection({ reminder, onChange }: ReminderSectionProps) {
  const on = reminderOn(reminder);
  const frequency = reminderFrequency(reminder);
  return (
    <section className="dp-section">
      <h2 className="dp-heading">定时提醒</h2>
      <div className="dp-box">
        <div className="dp-reminder-line">
          <span>定期提醒联系</span>
          <button
            type="button"
            role="switch"
            aria-checked={on}
            aria-label="定期提醒联系"
            className={`dp-switch${on ? ' dp-switch-on' : ''}`}
            onClick={() => onChange(switchedReminder(reminder))}
          >
            <span className="dp-knob" />
          </button>
        </div>
        {on && (
          <div className="dp-reminder-line dp-reminder-freq">
            <span>每</span>
            <select
              aria-label="提醒频率"
              value={frequency}
              onChange={(e) => onChange({ frequency_days: Number(e.target.value), enabled: 1 })}
            >
              {frequencyChoices(frequency).map((days) => (
                <option key={days} value={days}>
                  {days}
                </option>
              ))}
            </select>
            <span>天提醒一次（桌面通知 · 邮件 · 手机推送）</span>
          </div>
        )}
      </div>
    </section>
  );
}
