import type { ModeCardText } from './syncPanelModel';

interface SyncModeCardProps {
  card: ModeCardText;
  current: boolean;
  onPick(): void;
}

/** One of the two choices of where the data goes; the current one is lit in gold. */
export function SyncModeCard({ card, current, onPick }: SyncModeCardProps) {
  return (
    <button
      type="button"
      className={current ? 'sp-mode sp-mode-current' : 'sp-mode'}
      aria-pressed={current}
      onClick={onPick}
    >
      <span className="sp-mode-icon" aria-hidden="true">
        {card.icon}
      </span>
      <span className="sp-mode-text">
        <span className="sp-mode-title">
          {card.title}
          {current ? <span className="sp-mode-marker">● 当前</span> : null}
        </span>
        <span className="sp-mode-desc">{card.description}</span>
      </span>
    </button>
  );
}
