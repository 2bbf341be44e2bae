import { categoryDisplayName, type Category } from '../data/records';

export interface CategoryLegendProps {
  categories: readonly Category[];
  filter: string | null;
  onFilter(categoryId: string | null): void;
}

export function CategoryLegend({ categories, filter, onFilter }: CategoryLegendProps) {
  if (categories.length === 0) return null;
  return (
    <div className="star-legend glass fade-up text-xs">
      <div className="star-legend-head">
        <span className="star-legend-title">关系分类</span>
        {filter !== null && (
          <button type="button" className="star-legend-clear" onClick={() => onFilter(null)}>
            清除
          </button>
        )}
      </div>
      {categories.map((c) => {
        const current = c.id === filter;
        const faded = filter !== null && !current;
        return (
          <button
            key={c.id}
            type="button"
            aria-pressed={current}
            className={`star-legend-row${current ? ' current' : ''}`}
            style={faded ? { opacity: 0.4 } : undefined}
            onClick={() => onFilter(current ? null : c.id)}
          >
            <span className="star-legend-dot" style={{ background: c.color, boxShadow: `0 0 8px ${c.color}88` }} />
            <span className="star-legend-name">{categoryDisplayName(c)}</span>
          </button>
        );
      })}
    </div>
  );
}
