// Standard base64 with padding, over the runtime's own btoa/atob (web view and Node alike).

const chunk = 0x8000;

export function encodeBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  }
  return btoa(binary);
}

const canonical = /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/;

/**
 * The bytes of a base64 text, or null when it is not canonical standard base64 with padding.
 * atob alone is forgiving (whitespace, missing padding, stray low bits in the last character),
 * so two different texts could name the same bytes; an envelope altered that way must not open.
 */
export function decodeBase64(text: string): Uint8Array | null {
  if (!canonical.test(text)) return null;
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return encodeBase64(bytes) === text ? bytes : null;
}
