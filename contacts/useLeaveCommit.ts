import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';

/**
 * Text of an edit field that is committed when the field is left. Text typed but not yet
 * committed is also committed when the field goes away (another contact shown, the panel
 * closed), so nothing the user typed is lost.
 */
export function useLeaveCommit(initial: string, commit: (text: string) => void) {
  const [text, setText] = useState(initial);
  const latest = useRef({ text: initial, dirty: false, commit });

  useLayoutEffect(() => {
    latest.current.commit = commit;
  });

  const flush = useCallback(() => {
    const state = latest.current;
    if (!state.dirty) return;
    state.dirty = false;
    state.commit(state.text);
  }, []);

  useEffect(() => flush, [flush]);

  const change = useCallback((value: string) => {
    latest.current.text = value;
    latest.current.dirty = true;
    setText(value);
  }, []);

  return { text, change, flush };
}
