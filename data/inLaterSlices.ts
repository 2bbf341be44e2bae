/**
 * Runs `work(from, to)` over [0, length) a slice at a time, each slice in a task of its own
 * after the current one, then `done`. For passes over a whole contact list that take longer
 * than a frame at 50 000 contacts and that nobody waits for. Returns what stops it.
 */
export function inLaterSlices(
  length: number,
  slice: number,
  work: (from: number, to: number) => void,
  done: () => void = () => undefined,
): () => void {
  let next = 0;
  let timer: ReturnType<typeof setTimeout>;
  const step = () => {
    const to = Math.min(length, next + slice);
    work(next, to);
    next = to;
    if (next < length) timer = setTimeout(step, 0);
    else done();
  };
  timer = setTimeout(step, 0);
  return () => clearTimeout(timer);
}
