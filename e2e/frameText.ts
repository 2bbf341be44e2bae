// Page-side checks of text on screen: how the frame's texts lie, and whether glyphs
// resolve to a real face or to the "missing glyph" box.
import type { AppSession } from './harness';

export interface TextProblem {
  text: string;
  problem: string;
}

/**
 * Looks at every visible text inside `selector`: each must stay on one line, stay inside the
 * container, not be cut by its box, and not overlap another text.
 */
export async function frameTextProblems(app: AppSession, selector: string): Promise<TextProblem[]> {
  return app.execute((sel: string) => {
    const root = document.querySelector(sel) as HTMLElement;
    const bounds = root.getBoundingClientRect();
    const problems: { text: string; problem: string }[] = [];
    const boxes: { text: string; rect: DOMRect }[] = [];
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = (node.textContent ?? '').trim();
      const holder = node.parentElement;
      if (!text || !holder || holder.getClientRects().length === 0) continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      const lines = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
      const rect = range.getBoundingClientRect();
      if (lines.size > 1) problems.push({ text, problem: `wraps onto ${lines.size} lines` });
      if (rect.left < bounds.left - 0.5 || rect.right > bounds.right + 0.5)
        problems.push({ text, problem: 'sticks out of the sidebar' });
      if (holder.scrollWidth > holder.clientWidth + 1 && getComputedStyle(holder).overflowX !== 'visible') {
        problems.push({ text, problem: 'is cut off' });
      }
      // Text spilling out of its box runs under whatever sits beside it.
      let block: HTMLElement = holder;
      while (block !== root && getComputedStyle(block).display.startsWith('inline') && block.parentElement)
        block = block.parentElement;
      const box = block.getBoundingClientRect();
      if (rect.right > box.right + 0.5 || rect.left < box.left - 0.5)
        problems.push({ text, problem: 'spills out of its box' });
      boxes.push({ text, rect });
    }
    for (let i = 0; i < boxes.length; i++) {
      for (let j = i + 1; j < boxes.length; j++) {
        const a = boxes[i].rect;
        const b = boxes[j].rect;
        const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
        const h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
        if (w > 1 && h > 1) problems.push({ text: `${boxes[i].text} / ${boxes[j].text}`, problem: 'overlap' });
      }
    }
    return problems;
  }, selector);
}

/**
 * The characters of `text` that `font` draws as the missing-glyph box: drawn alone, each
 * looks exactly like a code point that no face has. Waits for the faces to load first.
 */
export async function boxedCharacters(app: AppSession, font: string, text: string): Promise<string[]> {
  return app.executeAsync(
    (f: string, t: string, done: (chars: string[]) => void) => {
      const canvas = document.createElement('canvas');
      canvas.width = 64;
      canvas.height = 64;
      const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
      const picture = (ch: string) => {
        ctx.clearRect(0, 0, 64, 64);
        ctx.font = f;
        ctx.textBaseline = 'middle';
        ctx.fillStyle = '#fff';
        ctx.fillText(ch, 4, 32);
        return ctx.getImageData(0, 0, 64, 64).data.join(',');
      };
      void document.fonts.load(f, t).then(() => {
        const missing = picture('\u{10FFFD}');
        done([...t].filter((ch) => ch.trim() && picture(ch) === missing));
      });
    },
    font,
    text,
  );
}

/** How `font` draws `text` (one glyph, with any selector) in white: as the missing box, in colour, or neither. */
export async function glyphLook(
  app: AppSession,
  font: string,
  text: string,
): Promise<{ boxed: boolean; coloured: boolean }> {
  return app.executeAsync(
    (f: string, t: string, done: (look: { boxed: boolean; coloured: boolean }) => void) => {
      const canvas = document.createElement('canvas');
      canvas.width = 96;
      canvas.height = 96;
      const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
      const picture = (s: string) => {
        ctx.clearRect(0, 0, 96, 96);
        ctx.font = f;
        ctx.textBaseline = 'middle';
        ctx.fillStyle = '#fff';
        ctx.fillText(s, 8, 48);
        return ctx.getImageData(0, 0, 96, 96).data;
      };
      void document.fonts.load(f, t).then(() => {
        const missing = picture('\u{10FFFD}').join(',');
        const drawn = picture(t);
        let coloured = false;
        for (let i = 0; i < drawn.length; i += 4) {
          if (
            drawn[i + 3] > 0 &&
            (Math.abs(drawn[i] - drawn[i + 1]) > 24 || Math.abs(drawn[i + 1] - drawn[i + 2]) > 24)
          )
            coloured = true;
        }
        done({ boxed: drawn.join(',') === missing, coloured });
      });
    },
    font,
    text,
  );
}
