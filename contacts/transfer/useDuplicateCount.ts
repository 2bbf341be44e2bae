import { useEffect, useState } from 'react';
import { inLaterSlices } from '../../data/inLaterSlices';
import type { Contact } from '../../data/records';
import { DuplicatePairCounter } from './duplicates';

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
    const counter = new DuplicatePairCounter();
    return inLaterSlices(
      contacts.length,
      4000,
      (from, to) => {
        for (let i = from; i < to; i++) counter.add(contacts[i]!);
      },
      () => setCount(counter.count),
    );
  }, [contacts, enabled]);
  return count;
}
