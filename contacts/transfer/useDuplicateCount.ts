import { useEffect, useState } from 'react';
import type { Contact } from '../../data/records';
import { countDuplicatePairsInSteps } from './duplicates';

/**
 * The number of likely duplicate pairs in `contacts`, counted a few thousand records per task
 * after each change: at 50 000 contacts one pass takes longer than a frame, and an edit must not
 * wait for it. Until a new count is done the previous one stays.
 */
export function useDuplicateCount(contacts: readonly Contact[], enabled: boolean): number {
  const [count, setCount] = useState(0);
  useEffect(() => {
    if (!enabled) {
      setCount(0);
      return;
    }
    const steps = countDuplicatePairsInSteps(contacts);
    let timer: ReturnType<typeof setTimeout>;
    const step = () => {
      const next = steps.next();
      if (next.done) setCount(next.value);
      else timer = setTimeout(step, 0);
    };
    timer = setTimeout(step, 0);
    return () => clearTimeout(timer);
  }, [contacts, enabled]);
  return count;
}
