import { useRef, type ReactNode } from 'react';
import { useModal } from '../shell/modal/useModal';
import './ModalCard.css';

interface ModalCardProps {
  title: string;
  maxWidth: number;
  onClose: () => void;
  /** Escape inside the card; left out where the dialog or the shell handles Escape itself. */
  onEscape?: () => void;
  children: ReactNode;
}

/** A dimmed window-wide layer with a centred card; a press on the layer outside the card closes it. */
export function ModalCard({ title, maxWidth, onClose, onEscape, children }: ModalCardProps) {
  const cardRef = useRef<HTMLDivElement>(null);
  const onKeyDown = useModal(cardRef, { onEscape });
  return (
    <div
      className="mc-backdrop"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        ref={cardRef}
        className="mc-card glass-strong fade-up"
        role="dialog"
        aria-modal="true"
        aria-label={title}
        style={{ maxWidth }}
        onKeyDown={onKeyDown}
      >
        <div className="mc-head">
          <h2 className="mc-title">{title}</h2>
          <button type="button" className="mc-close" aria-label="关闭" onClick={onClose}>
            ✕
          </button>
        </div>
        {children}
      </div>
    </div>
  );
}
