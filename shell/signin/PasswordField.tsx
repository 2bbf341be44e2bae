// The password input with its eye button; Enter here (and only here) submits.
import type { KeyboardEvent } from 'react';

interface PasswordFieldProps {
  value: string;
  onChange(value: string): void;
  placeholder: string;
  autoComplete: 'new-password' | 'current-password';
  shown: boolean;
  onToggleShown(): void;
  onEnter(): void;
}

const EyeGlyph = ({ open }: { open: boolean }) => (
  <svg
    width={16}
    height={16}
    viewBox="0 0 24 24"
    fill="none"
    stroke="currentColor"
    strokeWidth={1.8}
    strokeLinecap="round"
    strokeLinejoin="round"
    aria-hidden="true"
  >
    <path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12Z" />
    <circle cx="12" cy="12" r="3" />
    {open ? null : <path d="M4 4l16 16" />}
  </svg>
);

export function PasswordField({
  value,
  onChange,
  placeholder,
  autoComplete,
  shown,
  onToggleShown,
  onEnter,
}: PasswordFieldProps) {
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    // An Enter that confirms an input-method candidate is not a submit.
    if (e.key !== 'Enter' || e.nativeEvent.isComposing) return;
    e.preventDefault();
    onEnter();
  };
  return (
    <div className="signin-password">
      <input
        className="signin-input"
        type={shown ? 'text' : 'password'}
        value={value}
        placeholder={placeholder}
        aria-label={placeholder}
        autoComplete={autoComplete}
        onChange={(e) => onChange(e.target.value)}
        onKeyDown={onKeyDown}
      />
      {/* Left out of the Tab order so Tab goes from the password straight to the next control. */}
      <button
        type="button"
        className="signin-eye"
        tabIndex={-1}
        aria-pressed={shown}
        aria-label="显示密码"
        onClick={onToggleShown}
      >
        <EyeGlyph open={shown} />
      </button>
    </div>
  );
}
