import '@testing-library/jest-dom/vitest';
import { afterEach, vi } from 'vitest';
import { cleanup } from '@testing-library/react';

afterEach(() => cleanup());

// jsdom lays nothing out, so every box is 0 px tall and a virtualised list would show no rows.
// Scrolling cards that virtualise get the height of a window.
const clientHeight = Object.getOwnPropertyDescriptor(Element.prototype, 'clientHeight');
Object.defineProperty(Element.prototype, 'clientHeight', {
  configurable: true,
  get(this: Element) {
    if (this.classList.contains('ct-card')) return 720;
    return clientHeight?.get?.call(this) ?? 0;
  },
});

// The faces' later style sheets are modules of CSS alone, which jsdom has no use for; loaded for
// real, its first import takes longer than a test's settling steps, and the first data waits for it.
vi.mock('../shell/i18n/commonFaceSheets', () => ({}));
vi.mock('../shell/i18n/koreanFaceSheets', () => ({}));
