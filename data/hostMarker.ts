// The desktop host marks the page with one global carrying its invoke bridge.
// Kept apart from the SQL bridge client so that testing for the host loads nothing else.

/** The host's invoke entry point: resolves with the reply as JSON text. */
export type InvokeFn = (cmd: string, args: Record<string, unknown>) => Promise<unknown>;

interface HostMarker {
  invoke?: unknown;
}

/** The host's invoke function, or undefined outside the desktop host. */
export function hostInvoke(): InvokeFn | undefined {
  const marker = (globalThis as { __TENVRA__?: HostMarker }).__TENVRA__;
  const invoke = marker?.invoke;
  return typeof invoke === 'function' ? (invoke.bind(marker) as InvokeFn) : undefined;
}
