// Canvas text never fetches web-font files by itself: a face's unicode-range subsets load
// only for text laid out in the page, and the map's names exist only on the canvas. So
// the map asks for the glyphs of every new text it draws, and draws again once they arrive.
//
// Until they arrive the text is left out, for a short while at most (as pages do with a web
// font's block period): drawn with the fallback, each new size of a CJK text costs the web view
// a search of the system's fonts, tens of milliseconds a size against a few once the bundled face
// is in, and a first map of many sizes stalled for most of a second on it.

type Listener = () => void;

const askedTexts = new Map<string, Set<string>>(); // per font: texts already looked at
const askedChars = new Map<string, Map<string, number>>(); // per font: characters asked for, and when
const waiting = new Map<string, string>(); // per font: characters to ask for next
const settledChars = new Map<string, Set<string>>(); // per font: characters whose faces are done loading
const listeners = new Set<Listener>();
let flushQueued = false;

/** How long a text waits for its faces before it is drawn with whatever the system has. */
export const textHoldMs = 1000;
// Set when a text was left out: its arrival must bring a new frame even when nothing changed.
let textsHeld = false;
let holdEndTimer: ReturnType<typeof setTimeout> | null = null;

const now = () => (typeof performance !== 'undefined' ? performance.now() : Date.now());

function notify(): void {
  textsHeld = false;
  listeners.forEach((listener) => listener());
}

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
        if ((mayChange && faces.length > 0) || textsHeld) notify();
      },
      () => {
        // A face that fails to load leaves the fallback in place for good; nothing to redraw
        // unless a text waited for it.
        settle();
        if (textsHeld) notify();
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
  let chars = askedChars.get(key);
  if (!chars) {
    chars = new Map();
    askedChars.set(key, chars);
  }
  let fresh = '';
  const at = now();
  for (const ch of text) {
    if (chars.has(ch)) continue;
    chars.set(ch, at);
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
  const settled = settledChars.get(font === lastFont ? lastKey : loadKey(font));
  if (!settled) return false;
  for (const ch of text) if (!settled.has(ch)) return false;
  return true;
}

/**
 * Whether `text` in `font` should be left out of this frame: its glyphs were asked for under
 * `textHoldMs` ago and their faces are not in yet. Asks for them as requestGlyphs does; once they
 * arrive, or the wait is over, the map is called to draw again.
 */
export function textOnHold(font: string, text: string): boolean {
  requestGlyphs(font, text);
  if (glyphsReady(font, text)) return false;
  const key = font === lastFont ? lastKey : loadKey(font);
  const asked = askedChars.get(key);
  const settled = settledChars.get(key);
  let since = Infinity;
  for (const ch of text) if (!settled?.has(ch)) since = Math.min(since, asked?.get(ch) ?? Infinity);
  const left = since + textHoldMs - now();
  if (since === Infinity || left <= 0) return false;
  textsHeld = true;
  if (!holdEndTimer) {
    holdEndTimer = setTimeout(() => {
      holdEndTimer = null;
      if (textsHeld) notify();
    }, left + 1);
  }
  return true;
}
