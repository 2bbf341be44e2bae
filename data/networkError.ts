// A server that cannot be reached reads differently in every engine: "Failed to fetch" in
// Chromium, "Load failed" in WebKit (the app's own engine), "NetworkError when attempting to
// fetch resource." in Gecko; supabase-js wraps it as a retryable fetch error.

const networkNames = new Set(['AuthRetryableFetchError', 'FunctionsFetchError']);
const networkPhrases = ['failed to fetch', 'load failed', 'networkerror', 'network error', 'network request failed'];

function field(error: unknown, name: string): unknown {
  return typeof error === 'object' && error !== null ? (error as Record<string, unknown>)[name] : undefined;
}

/** Whether a failure (an error, an error-like reply or its text) means the server could not be reached. */
export function isNetworkFailure(error: unknown): boolean {
  const name = field(error, 'name');
  if (typeof name === 'string' && networkNames.has(name)) return true;
  if (field(error, 'code') === 'network') return true;
  const message = typeof error === 'string' ? error : field(error, 'message');
  if (typeof message !== 'string') return false;
  const lowered = message.toLowerCase();
  return networkPhrases.some((phrase) => lowered.includes(phrase));
}
