/**
 * Runs `work` in a task of its own once the next two frames have been painted, so that a view's
 * first pictures do not wait for passes over the whole list that they do not show. Where no frames
 * are painted (tests), it runs in the next task. Returns what cancels it.
 */
export function afterFirstFrames(work: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  if (typeof requestAnimationFrame !== 'function') {
    timer = setTimeout(work, 0);
    return () => clearTimeout(timer);
  }
  // A frame callback runs before that frame's painting, and a task it queues after it. The
  // first frame after a view's commit paints the view; the second shows it settled.
  let frame = requestAnimationFrame(() => {
    frame = requestAnimationFrame(() => {
      timer = setTimeout(work, 0);
    });
  });
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}
