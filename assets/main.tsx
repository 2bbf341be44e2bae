import './scriptStart';
import './fonts';
import '../shell/theme.css';
import { createRoot } from 'react-dom/client';
import { startBackend } from '../data/startBackend';
import { App } from '../shell/App';
import { firstViewFaces } from '../shell/firstViewFaces';
import { browserNavigator, browserStorage, startupLang } from '../shell/i18n';

// Points of the start-up that the start benchmark reads back (performance marks cost nothing).
performance.mark('tenvra:script');

// The faces of the first view load while the backend is chosen and the root hears the first auth
// report; the shell waits for them. Laid out before they are in, its texts would first be measured
// with the system's fallback fonts, which costs far more.
const faces = firstViewFaces(startupLang(browserStorage(), browserNavigator()), 300).then(() =>
  performance.mark('tenvra:faces'),
);

// The backend client is chosen first (a quick question to the host or the serving server), so
// the root's first auth report comes from the right client.
void startBackend()
  .catch((error: unknown) => console.error('[backend]', error))
  .finally(() => {
    performance.mark('tenvra:backend');
    createRoot(document.getElementById('root')!).render(<App firstViewFaces={faces} />);
  });
