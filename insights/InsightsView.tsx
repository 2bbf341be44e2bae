// The insights page: headline figures, the AI weekly picks, distributions and quiet relationships.
import { useMemo, useState } from 'react';
import type { Contact } from '../data/records';
import { aiClient, type AiClient } from './aiClient';
import { IndustryCard, StrengthDistribution } from './DistributionCards';
import { DueCard, type NoticeControls } from './DueCard';
import type { DueEntry } from './due';
import { MaintenanceCard } from './MaintenanceCard';
import { ReconnectAssistant } from './ReconnectAssistant';
import { StatCard } from './StatCard';
import { computeInsights } from './stats';
import { useWeeklyPicks } from './useWeeklyPicks';
import { WeeklyPicksCard } from './WeeklyPicksCard';
import './InsightsView.css';

export interface InsightsViewProps {
  contacts: Contact[];
  onSelect: (contact: Contact) => void;
  onLog: (contactId: string) => void;
  /** The contacts whose reminder has come due, most overdue first. */
  due?: readonly DueEntry<Contact>[];
  notice?: NoticeControls;
  onNotice?: (settings: NoticeControls) => void;
  /** Raised to bring the due list into view. */
  focusDue?: number;
  /** Injected in tests; the shared client otherwise. */
  ai?: AiClient;
}

export function InsightsView({
  contacts,
  onSelect,
  onLog,
  due = [],
  notice,
  onNotice,
  focusDue,
  ai = aiClient,
}: InsightsViewProps) {
  // Recomputed only when the list changes, not when the AI card re-renders.
  const stats = useMemo(() => computeInsights(contacts), [contacts]);
  const weekly = useWeeklyPicks(ai, contacts);
  const [drafting, setDrafting] = useState<Contact | null>(null);

  return (
    <div className="insights-view fade-up">
      <header className="insights-heading">
        <h1>数据洞察</h1>
        <p className="text-xs">你的关系网络全貌与需要维护的信号</p>
      </header>

      <div className="insights-stats">
        <StatCard label="总联系人" value={stats.total} accent="var(--gold-light)" />
        <StatCard label="强关系" value={stats.strong} sub="强度 ≥ 70" accent="#e0504f" />
        <StatCard label="平均强度" value={stats.avg} accent="#4aa3df" />
        <StatCard label="久未联系" value={stats.staleTotal} sub="超 90 天" accent="#8a94a6" />
      </div>

      <DueCard due={due} onSelect={onSelect} onLog={onLog} notice={notice} onNotice={onNotice} focusKey={focusDue} />

      <WeeklyPicksCard weekly={weekly} byName={stats.byName} onDraft={setDrafting} />

      <StrengthDistribution dist={stats.dist} total={stats.total} />

      <div className="insights-pair">
        <IndustryCard industries={stats.topIndustries} maxInd={stats.maxInd} />
        <MaintenanceCard stale={stats.stale} onSelect={onSelect} onLog={onLog} onDraft={setDrafting} />
      </div>

      {drafting && <ReconnectAssistant contact={drafting} onClose={() => setDrafting(null)} onLog={onLog} ai={ai} />}
    </div>
  );
}
