// Canvas text never fetches web-font files by itself: a face's unicode-range subsets load
// only for text laid out in the page, and the map's names exist only on the canvas. So
// the map asks for the glyphs of every new text it draws, and draws again once they arrive.

type Listener = () => void;

const askedTexts = new Map<string, Set<string>>(); // per font: texts already looked at
const askedChars = new Map<string, Set<string>>(); // per font: characters already asked for
const waiting = new Map<string, string>(); // per font: characters to ask for next
const settledChars = new Map<string, Set<string>>(); // per font: characters whose faces are done loading
const listeners = new Set<Listener>();
let flushQueued = false;

function fontSet(): FontFaceSet | undefined {
  return typeof document === 'undefined' ? undefined : document.fonts;
}

// The faces chosen depend on the weight and family, not on the size: one key per pair.
function loadKey(font: string): string {
  return font.replace(/[\d.]+px/, '16px');
}

function entry<T>(map: Map<string, Set<T>>, key: string): Set<T> {
  let set = map.get(key);
  if (!set) {
    set = new Set();
    map.set(key, set);
  }
  return set;
}

function flush(): void {
  flushQueued = false;
  const fonts = fontSet();
  const batch = [...waiting];
  waiting.clear();
  if (!fonts) return;
  for (const [font, chars] of batch) {
    // The web view's check() is true for a face that is still loading, so every new character is
    // asked for: load() settles only once its faces are in. A repaint is needed only when faces
    // may have changed since the text was drawn.
    const mayChange = fonts.status === 'loading' || !fonts.check(font, chars);
    const settle = () => {
      const settled = entry(settledChars, font);
      for (const ch of chars) settled.add(ch);
    };
    fonts.load(font, chars).then(
      (faces) => {
        settle();
        if (mayChange && faces.length > 0) listeners.forEach((listener) => listener());
      },
      () => {
        // A face that fails to load leaves the fallback in place for good; nothing to redraw.
        settle();
      },
    );
  }
}

// Called for every text of every frame: the last font's entry is kept at hand.
let lastFont = '';
let lastKey = '';
let lastTexts: Set<string> | null = null;

/** Makes sure the glyphs of `text` in `font` are loaded; cheap for a text seen before. */
export function requestGlyphs(font: string, text: string): void {
  if (font !== lastFont || !lastTexts) {
    if (!fontSet()) return;
    lastFont = font;
    lastKey = loadKey(font);
    lastTexts = entry(askedTexts, lastKey);
  }
  if (lastTexts.has(text)) return;
  lastTexts.add(text);
  const key = lastKey;
  const chars = entry(askedChars, key);
  let fresh = '';
  for (const ch of text) {
    if (chars.has(ch)) continue;
    chars.add(ch);
    fresh += ch;
  }
  if (!fresh) return;
  waiting.set(key, (waiting.get(key) ?? '') + fresh);
  if (!flushQueued) {
    flushQueued = true;
    queueMicrotask(flush);
  }
}

/** Calls `listener` whenever glyphs that the map asked for have arrived; returns the stop operation. */
export function onGlyphsArrived(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/**
 * Whether every face that `font` would draw `text` with is done loading (asked for through
 * requestGlyphs). A picture of the text painted before that would keep the fallback's empty
 * boxes, so pictures wait for it; drawing the text in place meanwhile shows each glyph as soon
 * as it arrives.
 */
export function glyphsReady(font: string, text: string): boolean {
  if (!fontSet()) return true;
  const settled = settledChars.get(loadKey(font));
  if (!settled) return false;
  for (const ch of text) if (!settled.has(ch)) return false;
  return true;
}
