// Finds the backend this run talks to. Inside the host, a server the user configured for
// themselves (read by the host at start) wins over the one chosen at build time. Outside the
// host, a page served by tenvra-server talks to the server it came from.
import { backendSettings, type BackendSettings } from './backend';
import { hostInvoke } from './hostMarker';

const usable = (s: BackendSettings | null | undefined): s is BackendSettings => !!s && s.url !== '' && s.key !== '';

async function fromHost(): Promise<BackendSettings | null> {
  const invoke = hostInvoke();
  if (!invoke) return null;
  try {
    const reply = await invoke('plugin:app|backend_settings', {});
    const parsed = (typeof reply === 'string' ? JSON.parse(reply) : reply) as Partial<BackendSettings> | null;
    return { url: String(parsed?.url ?? ''), key: String(parsed?.key ?? '') };
  } catch {
    return null;
  }
}

async function fromServingServer(): Promise<BackendSettings | null> {
  if (typeof location === 'undefined' || !/^https?:$/.test(location.protocol)) return null;
  try {
    const res = await fetch('/tenvra-backend.json', { cache: 'no-store' });
    if (!res.ok) return null;
    const body = (await res.json()) as { anonKey?: unknown };
    return typeof body.anonKey === 'string' ? { url: location.origin, key: body.anonKey } : null;
  } catch {
    return null;
  }
}

/** The backend's address and public key, or null when this run has none (local mode only). */
export async function locateBackend(): Promise<BackendSettings | null> {
  const chosen = hostInvoke() ? await fromHost() : await fromServingServer();
  if (usable(chosen)) return chosen;
  const built = backendSettings();
  return usable(built) ? built : null;
}
