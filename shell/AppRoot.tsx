import { useEffect, useLayoutEffect, useState } from 'react';
import { sessionFollower } from './sessionFollower';
import { MainShell } from './MainShell';
import { loadCommonFaces } from './i18n';
import { SignInScreen } from './mounts';
import { getBackend, isDesktopHost, type Session } from './services';

const noWait: Promise<unknown> = Promise.resolve();

interface AppRootProps {
  /** Settles when the faces of the shell's first view are in (or no longer waited for). */
  firstViewFaces?: Promise<unknown>;
}

/**
 * Waits for the first auth-state report, then shows the shell (or, outside the host, the sign-in
 * screen); the shell also waits for its faces, which load meanwhile.
 */
export function AppRoot({ firstViewFaces = noWait }: AppRootProps) {
  const [ready, setReady] = useState(false);
  const [session, setSession] = useState<Session | null>(null);
  const [facesIn, setFacesIn] = useState(false);

  useEffect(() => {
    let live = true;
    const arrived = () => {
      if (live) setFacesIn(true);
    };
    firstViewFaces.then(arrived, arrived);
    return () => {
      live = false;
    };
  }, [firstViewFaces]);

  // Subscribed in the commit itself: as a passive effect it waited for the spinner's paint first,
  // and the local client's first report follows at once.
  useLayoutEffect(() => {
    const follow = sessionFollower();
    return getBackend().onAuthStateChange((event, next) => {
      if (!follow(event)) return;
      // The start benchmark reads when the first report came (the shell waits for it).
      if (performance.getEntriesByName('tenvra:auth').length === 0) performance.mark('tenvra:auth');
      setSession(next);
      setReady(true);
    });
  }, []);

  // The sign-in screen is up with its own faces: the rest of the Chinese rules may load now. The
  // shell loads them beside its first reads, once its store is open.
  const signInFirst = !session && !isDesktopHost();
  useEffect(() => {
    if (ready && signInFirst) void loadCommonFaces();
  }, [ready, signInFirst]);

  const spinner = (
    <div className="center-screen app-bg">
      <div className="spinner" />
    </div>
  );
  if (!ready) return spinner;
  // Outside the host there is nothing to keep locally: sign-in comes first.
  if (signInFirst) return <SignInScreen />;
  return facesIn ? <MainShell session={session} /> : spinner;
}
