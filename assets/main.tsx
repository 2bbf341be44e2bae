import './fonts';
import '../shell/theme.css';
import { createRoot } from 'react-dom/client';
import { startBackend } from '../data/startBackend';
import { App } from '../shell/App';

// Points of the start-up that the start benchmark reads back (performance marks cost nothing).
performance.mark('tenvra:script');

// The backend client is chosen first (a quick question to the host or the serving server), so
// the root's first auth report comes from the right client.
void startBackend()
  .catch((error: unknown) => console.error('[backend]', error))
  .finally(() => {
    performance.mark('tenvra:backend');
    createRoot(document.getElementById('root')!).render(<App />);
  });
