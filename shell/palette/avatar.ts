/** The letter in a contact's round avatar: the name's first character, or a dot without a name. */
export function avatarInitial(name: string | null | undefined): string {
  // Array.from splits by code point, so a character outside the basic plane stays whole.
  return Array.from((name ?? '').trim())[0] ?? '·';
}

export function displayName(name: string | null | undefined): string {
  return name?.trim() ? name : '—';
}

/** The colour at the given opacity; hex colours get an alpha pair, others go through color-mix. */
export function withOpacity(color: string, opacity: number): string {
  const hex = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(color.trim());
  if (!hex) return `color-mix(in srgb, ${color} ${Math.round(opacity * 100)}%, transparent)`;
  const digits = hex[1].length === 3 ? [...hex[1]].map((d) => d + d).join('') : hex[1];
  const alpha = Math.round(opacity * 255)
    .toString(16)
    .padStart(2, '0');
  return `#${digits}${alpha}`;
}

export function avatarBackground(color: string): string {
  return `radial-gradient(circle at 35% 30%, ${color}, ${withOpacity(color, 0.6)})`;
}
