// The AI card that names three people to contact this week.
import type { Contact } from '../data/records';
import type { WeeklyPick } from './aiClient';
import { initialOf } from './initial';
import type { WeeklyPicksState } from './useWeeklyPicks';

export interface WeeklyPicksCardProps {
  weekly: WeeklyPicksState;
  byName: ReadonlyMap<string, Contact>;
  onDraft: (contact: Contact) => void;
}

export function WeeklyPicksCard({ weekly, byName, onDraft }: WeeklyPicksCardProps) {
  const { picks, error, busy, start } = weekly;
  const idle = !busy && picks === null && error === null;
  const canRegenerate = !busy && (picks !== null || error !== null);

  return (
    <section className="insights-card weekly-card glass gold-glow" aria-label="本周该联系谁">
      <header className="weekly-header">
        <span className="weekly-badge" aria-hidden="true">
          ✦
        </span>
        <h2 className="insights-card-title">本周该联系谁</h2>
        <span className="weekly-pill text-xs">AI</span>
        <span className="weekly-gap" />
        {canRegenerate && (
          <button type="button" className="weekly-link text-xs" onClick={start}>
            重新生成
          </button>
        )}
      </header>

      {busy && (
        <div className="weekly-busy">
          <span className="weekly-spinner spin" aria-hidden="true" />
          AI 正在分析你的关系网络…
        </div>
      )}

      {idle && (
        <div className="weekly-idle">
          <p className="weekly-intro">让 AI 综合强度、久未联系、生日临近，挑出本周最该主动维护的 3 个人。</p>
          <button type="button" className="btn-gold weekly-start" onClick={start}>
            AI 挑选
          </button>
        </div>
      )}

      {!busy && error !== null && <p className="weekly-error text-xs">{error}</p>}

      {!busy &&
        picks !== null &&
        (picks.length === 0 ? (
          <p className="weekly-empty">暂无建议，联系人还不够多</p>
        ) : (
          <ul className="weekly-picks">
            {picks.map((pick, i) => (
              <PickCard key={i} pick={pick} contact={byName.get(pick.name)} onDraft={onDraft} />
            ))}
          </ul>
        ))}
    </section>
  );
}

function PickCard({ pick, contact, onDraft }: { pick: WeeklyPick; contact?: Contact; onDraft: (c: Contact) => void }) {
  return (
    <li className="weekly-pick">
      <div className="weekly-pick-head">
        <span className="weekly-pick-badge" aria-hidden="true">
          {initialOf(pick.name)}
        </span>
        <span className="weekly-pick-name">{pick.name}</span>
      </div>
      <p className="weekly-pick-reason text-xs">{pick.reason}</p>
      <p className="weekly-pick-opener text-xs">“{pick.opener}”</p>
      {contact && (
        <button type="button" className="weekly-pick-draft text-xs" onClick={() => onDraft(contact)}>
          ✦ AI 起草问候
        </button>
      )}
    </li>
  );
}
