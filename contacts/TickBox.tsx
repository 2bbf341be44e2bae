import type { MouseEvent } from 'react';

interface TickBoxProps {
  checked: boolean;
  label: string;
  onToggle: () => void;
}

/** The table's tick box; its clicks never reach the row around it. */
export function TickBox({ checked, label, onToggle }: TickBoxProps) {
  const onClick = (e: MouseEvent) => {
    e.stopPropagation();
    onToggle();
  };
  return (
    <button
      type="button"
      role="checkbox"
      aria-checked={checked}
      aria-label={label}
      className={`ct-tick${checked ? ' ct-tick-on' : ''}`}
      onClick={onClick}
    >
      {checked && (
        <svg viewBox="0 0 16 16" width="12" height="12" aria-hidden="true">
          <path
            d="M3.5 8.5 6.5 11.5 12.5 4.5"
            fill="none"
            stroke="#1a1206"
            strokeWidth="2"
            strokeLinecap="round"
            strokeLinejoin="round"
          />
        </svg>
      )}
    </button>
  );
}
