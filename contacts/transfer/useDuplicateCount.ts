import { useEffect, useState } from 'react';
import { inLaterSlices } from '../../data/inLaterSlices';
import type { Contact } from '../../data/records';
import { afterFirstFrames } from '../afterFirstFrames';
import { DuplicatePairCounter } from './duplicates';

// Lists are replaced, never changed in place: a finished count holds for as long as its list is
// the one shown, so opening the view again does not count the same list again.
const finishedCounts = new WeakMap<readonly Contact[], number>();

/**
 * The number of likely duplicate pairs in `contacts`, counted a few thousand records per task
 * after each change: at 50 000 contacts one pass takes longer than a frame, and an edit must not
 * wait for it. Until a new count is done the previous one stays. The count starts once the view's
 * first two frames are painted.
 */
export function useDuplicateCount(contacts: readonly Contact[], enabled: boolean): number {
  const [count, setCount] = useState(() => (enabled ? (finishedCounts.get(contacts) ?? 0) : 0));
  useEffect(() => {
    if (!enabled) {
      setCount(0);
      return;
    }
    const known = finishedCounts.get(contacts);
    if (known !== undefined) {
      setCount(known);
      return;
    }
    const counter = new DuplicatePairCounter();
    let stopSlices = () => undefined as void;
    const stopWaiting = afterFirstFrames(() => {
      stopSlices = inLaterSlices(
        contacts.length,
        4000,
        (from, to) => {
          for (let i = from; i < to; i++) counter.add(contacts[i]!);
        },
        () => {
          finishedCounts.set(contacts, counter.count);
          setCount(counter.count);
        },
      );
    });
    return () => {
      stopWaiting();
      stopSlices();
    };
  }, [contacts, enabled]);
  return count;
}
