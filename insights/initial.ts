/** First character of a name for avatars and badges (whole emoji included), or "·" when nameless. */
export function initialOf(name: string | null | undefined): string {
  const first = name ? Array.from(name.trim())[0] : undefined;
  return first ?? '·';
}
