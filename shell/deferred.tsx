// Views that are not on the first view live in scripts of their own, so the first script parses
// and runs sooner. Each is loaded on its first use, or ahead of it by `preload` once the first
// view is up; once loaded it renders at once, as if it had been in the first script.
import { Suspense, lazy, type ComponentType } from 'react';
import { afterFirstFrames } from '../contacts/afterFirstFrames';

export interface DeferredView<P extends object> {
  (props: P): React.ReactNode;
  /** Loads the view's script (once); resolves when it can render at once. */
  preload(): Promise<unknown>;
}

/**
 * A view loaded by `load`. Until it is loaded it shows nothing; while `needed(props)` is false it
 * does not even start loading (a closed palette or panel that is rendered all the time).
 */
export function deferredView<P extends object>(
  load: () => Promise<ComponentType<P>>,
  needed: (props: P) => boolean = () => true,
): DeferredView<P> {
  let loaded: ComponentType<P> | null = null;
  let loading: Promise<ComponentType<P>> | null = null;
  const makeLazy = () => lazy(() => preload().then((view) => ({ default: view })));
  let Lazy = makeLazy();
  const preload = () =>
    (loading ??= load().then(
      (view) => (loaded = view),
      (error: unknown) => {
        // A failed load is tried again on the next use (the view's error boundary shows it meanwhile).
        loading = null;
        Lazy = makeLazy();
        throw error;
      },
    ));

  function View(props: P) {
    const Loaded = loaded;
    if (Loaded) return <Loaded {...props} />;
    if (!needed(props)) return null;
    return (
      <Suspense fallback={null}>
        <Lazy {...props} />
      </Suspense>
    );
  }
  View.preload = preload;
  return View;
}

/** How long after the first data the other views' scripts wait: the map's first frames come first. */
export const preloadAfterMs = 1000;

/**
 * Runs `work` `afterMs` after the next two frames are painted, once the page is idle where the
 * web view can tell. Returns what cancels it.
 */
export function whenIdleAfterFrames(work: () => void, afterMs = preloadAfterMs): () => void {
  let cancelLater = () => {};
  const stopWaiting = afterFirstFrames(() => {
    const timer = setTimeout(() => {
      if (typeof requestIdleCallback === 'function') {
        const id = requestIdleCallback(work, { timeout: 1000 });
        cancelLater = () => cancelIdleCallback(id);
      } else work();
    }, afterMs);
    cancelLater = () => clearTimeout(timer);
  });
  return () => {
    stopWaiting();
    cancelLater();
  };
}
