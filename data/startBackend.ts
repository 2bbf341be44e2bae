// Picks this run's backend client before the interface renders: supabase-js when a backend is
// configured (build settings, the user's own server, or the server that served the page), else
// the local-only client.
import { setBackend } from './backend';
import { locateBackend } from './backendLocation';

export async function startBackend(): Promise<void> {
  const settings = await locateBackend();
  if (!settings) return;
  // Loaded only when there is a server to talk to.
  const { createSupabaseBackend } = await import('./supabaseBackend');
  setBackend(createSupabaseBackend(settings));
}
