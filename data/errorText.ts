/**
 * The one text of a failure, whatever shape it arrived in: an Error's or error-like object's
 * message, a text as it is, any other object as its JSON text (so a toast never says
 * "[object Object]"), anything else as `String` makes it.
 */
export function errorText(err: unknown): string {
  if (err instanceof Error) return err.message;
  if (typeof err === 'string') return err;
  if (err && typeof err === 'object') {
    const message = (err as { message?: unknown }).message;
    if (typeof message === 'string') return message;
    try {
      const json = JSON.stringify(err);
      if (json !== undefined) return json;
    } catch {
      // a cycle or a BigInt: fall through to the generic text
    }
  }
  return String(err);
}
