import type { Contact } from '../data/records';

/** "role · company" over the non-empty parts, or "—". */
export function roleCompanyLine(contact: Pick<Contact, 'role' | 'company'>): string {
  const parts = [contact.role, contact.company].filter((part): part is string => !!part);
  return parts.length ? parts.join(' · ') : '—';
}

/** First character of the name for an avatar; "·" without a name. */
export function avatarInitial(name: string | null | undefined): string {
  const first = name ? Array.from(name)[0] : undefined;
  return first ?? '·';
}

/** Radial fill of an avatar circle in the given colour. */
export function avatarGradient(color: string): string {
  return `radial-gradient(circle at 35% 30%, ${color}, ${color}99)`;
}
