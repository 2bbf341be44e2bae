import type { ToastState } from './useToast';

export function Toast({ toast }: { toast: ToastState | null }) {
  if (!toast) return null;
  const isError = toast.type === 'err';
  return (
    <div className="shell-toast-wrap">
      <div key={toast.key} role="status" className={`shell-toast glass-strong fade-up${isError ? ' is-error' : ''}`}>
        {isError ? '⚠ ' : '✓ '}
        {toast.msg}
      </div>
    </div>
  );
}
