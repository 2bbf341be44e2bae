// Line glyphs of the sidebar, drawn in the current text colour.
import type { ReactNode } from 'react';

function Glyph({ size = 16, children }: { size?: number; children: ReactNode }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.8}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      {children}
    </svg>
  );
}

/** A hub with four satellites. */
export const GraphGlyph = () => (
  <Glyph>
    <circle cx="12" cy="12" r="3" />
    <circle cx="4.5" cy="5" r="1.6" />
    <circle cx="19.5" cy="5" r="1.6" />
    <circle cx="4.5" cy="19" r="1.6" />
    <circle cx="19.5" cy="19" r="1.6" />
    <path d="M9.8 9.9 5.7 6.2M14.2 9.9l4.1-3.7M9.8 14.1l-4.1 3.7M14.2 14.1l4.1 3.7" />
  </Glyph>
);

export const PeopleGlyph = () => (
  <Glyph>
    <circle cx="9" cy="8" r="3.2" />
    <path d="M3 19.5c.6-3.3 3-5.2 6-5.2s5.4 1.9 6 5.2" />
    <circle cx="17" cy="9" r="2.4" />
    <path d="M16.5 14.4c2.4.2 4 1.8 4.5 4.6" />
  </Glyph>
);

export const ChartGlyph = () => (
  <Glyph>
    <path d="M4 20h16" />
    <path d="M7 16v-5M12 16V6M17 16v-8" />
  </Glyph>
);

export const PlusGlyph = () => (
  <Glyph>
    <path d="M12 5v14M5 12h14" />
  </Glyph>
);

export const SearchGlyph = () => (
  <Glyph>
    <circle cx="11" cy="11" r="6" />
    <path d="m20 20-4.3-4.3" />
  </Glyph>
);

export const RefreshGlyph = () => (
  <Glyph>
    <path d="M20 12a8 8 0 1 1-2.3-5.7" />
    <path d="M20 4v5h-5" />
  </Glyph>
);

export const GearGlyph = () => (
  <Glyph>
    <circle cx="12" cy="12" r="3" />
    <path d="M12 2.8v2.4M12 18.8v2.4M2.8 12h2.4M18.8 12h2.4M5.5 5.5l1.7 1.7M16.8 16.8l1.7 1.7M5.5 18.5l1.7-1.7M16.8 7.2l1.7-1.7" />
  </Glyph>
);

export const ChevronGlyph = () => (
  <Glyph size={14}>
    <path d="m6 15 6-6 6 6" />
  </Glyph>
);
