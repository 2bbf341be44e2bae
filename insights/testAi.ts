// A controllable AI backend for component tests: every invocation waits until the test answers it.
import { AiClient, type AiBackend } from './aiClient';

export interface PendingCall {
  name: string;
  body: Record<string, unknown>;
  reply: (data: unknown) => void;
  fail: (error: unknown) => void;
}

export function controlledAi(signedIn = true) {
  const calls: PendingCall[] = [];
  const backend: AiBackend = {
    getSession: async () => (signedIn ? { user: { id: 'u1' } } : null),
    invokeFunction: (name, body) =>
      new Promise((resolve, reject) => {
        calls.push({ name, body, reply: resolve, fail: reject });
      }),
  };
  return { ai: new AiClient(backend), calls };
}

export function httpFailure(status: number): Error & { status: number } {
  return Object.assign(new Error(`HTTP ${status}`), { status });
}
