// The terms and privacy documents live on the web; their addresses are settings of the build.

export type LegalDocument = 'terms' | 'privacy';

function setting(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

/** The document's address, or '' when the build names none. */
export function legalAddress(document: LegalDocument): string {
  const env = import.meta.env ?? {};
  return setting(document === 'terms' ? env.TENVRA_TERMS_URL : env.TENVRA_PRIVACY_URL);
}

/** Opens the document in a new browser window; inside the host this reaches the system browser. */
export function openLegalDocument(address: string): void {
  window.open(address, '_blank', 'noopener');
}
