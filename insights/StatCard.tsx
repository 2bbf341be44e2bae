// One headline figure with an accent dot.
export interface StatCardProps {
  label: string;
  value: number | string;
  sub?: string;
  accent: string;
}

export function StatCard({ label, value, sub, accent }: StatCardProps) {
  return (
    <div className="insights-card stat-card glass">
      <div className="stat-card-label text-xs">
        <span className="stat-card-dot" style={{ background: accent, boxShadow: `0 0 8px ${accent}` }} />
        {label}
      </div>
      <div className="stat-card-value">{value}</div>
      {sub && <div className="stat-card-sub text-xs">{sub}</div>}
    </div>
  );
}
