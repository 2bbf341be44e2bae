import { useCallback, useEffect, useRef, useState } from 'react';

export const toastDurationMs = 2600;

export type ToastType = 'ok' | 'err';
export type ShowToast = (msg: string, type?: ToastType) => void;

export interface ToastState {
  msg: string;
  type: ToastType;
  /** Changes with every call so a repeated text still restarts the entrance. */
  key: number;
}

/** One toast line with one removal timer: each call replaces the text and restarts the timer. */
export function useToast(): { toast: ToastState | null; showToast: ShowToast } {
  const [toast, setToast] = useState<ToastState | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const counter = useRef(0);

  const showToast = useCallback<ShowToast>((msg, type = 'ok') => {
    counter.current += 1;
    setToast({ msg, type, key: counter.current });
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setToast(null), toastDurationMs);
  }, []);

  useEffect(() => () => clearTimeout(timer.current), []);
  return { toast, showToast };
}
