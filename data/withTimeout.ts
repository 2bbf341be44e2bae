// Bounds how long the sign-in screen waits for an auth call. The call itself is not cancelled:
// a late success still reaches the backend client (and so the shell), only the screen stops waiting.

const authTimeoutMs = 15_000;

/** The error a timed-out call fails with. */
export interface TimeoutError {
  code: 'network';
  message: 'timeout';
}

export function withTimeout<T>(call: Promise<T>, limitMs = authTimeoutMs): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject({ code: 'network', message: 'timeout' } satisfies TimeoutError), limitMs);
    call.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}
