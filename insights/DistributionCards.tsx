// The strength-tier bar and the industry bars.
import type { IndustryCount, StrengthTier } from './stats';

export function StrengthDistribution({ dist, total }: { dist: readonly StrengthTier[]; total: number }) {
  const base = Math.max(total, 1);
  return (
    <section className="insights-card glass" aria-label="关系强度分布">
      <header className="insights-card-header">
        <h2 className="insights-card-title">关系强度分布</h2>
        <ul className="dist-legend text-xs">
          {dist.map((tier) => (
            <li key={tier.label}>
              <span className="dist-dot" style={{ background: tier.color }} />
              {tier.label} <b>{tier.count}</b>
            </li>
          ))}
        </ul>
      </header>
      <div className="dist-track">
        {dist
          .filter((tier) => tier.count > 0)
          .map((tier) => (
            <div
              key={tier.label}
              className="dist-segment"
              title={`${tier.label} ${tier.count}`}
              style={{ width: `${(tier.count / base) * 100}%`, background: tier.color }}
            />
          ))}
      </div>
    </section>
  );
}

export function IndustryCard({ industries, maxInd }: { industries: readonly IndustryCount[]; maxInd: number }) {
  return (
    <section className="insights-card glass" aria-label="行业分布">
      <header className="insights-card-header">
        <h2 className="insights-card-title">行业分布</h2>
      </header>
      <ul className="industry-list">
        {industries.map(({ industry, count }) => (
          <li key={industry} className="industry-row">
            <span className="industry-name text-xs" title={industry}>
              {industry}
            </span>
            <span className="industry-track">
              <span className="industry-fill" style={{ width: `${(count / maxInd) * 100}%` }} />
            </span>
            <span className="industry-count text-xs">{count}</span>
          </li>
        ))}
      </ul>
    </section>
  );
}
