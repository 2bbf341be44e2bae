/** The name a left rename field saves: trimmed, non-empty and different from the shown name; else null. */
export function renamePatch(typed: string, displayName: string): string | null {
  const t = typed.trim();
  return t && t !== displayName ? t : null;
}
