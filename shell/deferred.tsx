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

/**
 * Runs `work` once the next two frames are painted and the page is idle (or 200 ms later where
 * the web view cannot tell idleness). Returns what cancels it.
 */
export function whenIdleAfterFrames(work: () => void): () => void {
  let cancelIdle = () => {};
  const stopWaiting = afterFirstFrames(() => {
    if (typeof requestIdleCallback === 'function') {
      const id = requestIdleCallback(work, { timeout: 1000 });
      cancelIdle = () => cancelIdleCallback(id);
    } else {
      const timer = setTimeout(work, 200);
      cancelIdle = () => clearTimeout(timer);
    }
  });
  return () => {
    stopWaiting();
    cancelIdle();
  };
}
