// Saving an export: inside the desktop host the system's save dialog asks where (a host
// command writes the file); in the web version the browser downloads it.
import { hostInvoke } from '../../data/hostMarker';

export interface SaveKind {
  filterName: string;
  pattern: string;
  mime: string;
}

export const vcardKind: SaveKind = { filterName: 'vCard', pattern: '*.vcf', mime: 'text/vcard;charset=utf-8' };
export const csvKind: SaveKind = { filterName: 'CSV', pattern: '*.csv', mime: 'text/csv;charset=utf-8' };

/** Where the file went (its path, or its name for a download), or null when the user cancelled. */
export async function saveTextFile(name: string, text: string, kind: SaveKind): Promise<string | null> {
  const invoke = hostInvoke();
  if (invoke) {
    const reply = await invoke('plugin:files|save_text', {
      name,
      text,
      filterName: kind.filterName,
      pattern: kind.pattern,
    });
    const path: unknown = typeof reply === 'string' ? JSON.parse(reply) : reply;
    return typeof path === 'string' ? path : null;
  }
  const url = URL.createObjectURL(new Blob([text], { type: kind.mime }));
  try {
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
  } finally {
    // The download has taken its copy once the click has been handled.
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }
  return name;
}
