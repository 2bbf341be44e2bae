import { useEffect, useState } from 'react';
import { sessionFollower } from './sessionFollower';
import { MainShell } from './MainShell';
import { SignInScreen } from './mounts';
import { getBackend, isDesktopHost, type Session } from './services';

/** Waits for the first auth-state report, then shows the shell (or, outside the host, the sign-in screen). */
export function AppRoot() {
  const [ready, setReady] = useState(false);
  const [session, setSession] = useState<Session | null>(null);

  useEffect(() => {
    const follow = sessionFollower();
    return getBackend().onAuthStateChange((event, next) => {
      if (!follow(event)) return;
      // The start benchmark reads when the first report came (the shell waits for it).
      if (performance.getEntriesByName('tenvra:auth').length === 0) performance.mark('tenvra:auth');
      setSession(next);
      setReady(true);
    });
  }, []);

  if (!ready) {
    return (
      <div className="center-screen app-bg">
        <div className="spinner" />
      </div>
    );
  }
  // Outside the host there is nothing to keep locally: sign-in comes first.
  if (!session && !isDesktopHost()) return <SignInScreen />;
  return <MainShell session={session} />;
}
