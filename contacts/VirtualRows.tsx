// The table's body: only the rows near the scrolled window are mounted; spacer rows above and
// below keep the scroll height, so the sticky heading and the table's own layout stay as they are.
import { useVirtualizer } from '@tanstack/react-virtual';
import { useEffect } from 'react';
import type { CatColor, Category, Contact } from '../data/records';
import type { CreateCategory } from '../graph/CategoryPicker';
import { ContactRow } from './ContactRow';

/** A row's height before it is measured: 28 px avatar, 2 × 10 px padding and the 1 px rule. */
export const estimatedRowHeight = 49;
/** Height of the sticky heading line above the first row. */
const headingHeight = 37;

interface VirtualRowsProps {
  /** The scrolling card; none until it is mounted. */
  scrollElement: HTMLDivElement | null;
  rows: readonly Contact[];
  ticked: ReadonlySet<string>;
  categories: readonly Category[];
  catColor: CatColor;
  onToggle: (contactId: string) => void;
  onSelect: (contact: Contact) => void;
  onAssign: (contactId: string, categoryId: string | null) => void;
  onCreate?: CreateCategory;
  /** The row that Tab reaches. */
  activeIndex: number;
  /** A row to bring into view and focus; a new object for every request. */
  focusRequest: { index: number } | null;
  onRowKey: (index: number, key: string) => boolean;
  onRowFocus: (index: number) => void;
}

const estimateSize = () => estimatedRowHeight;
// Before the card is mounted the rows to show are taken from the window's height, which the card
// never exceeds: the first frame then holds every row it shows, and mounting the card only trims
// the few that fall below it instead of adding rows in a second layout.
const windowRect = () => ({ width: 0, height: typeof window === 'undefined' ? 0 : window.innerHeight });
// A row that lays out to nothing (no layout engine, a hidden view) keeps its estimate.
const measureRow = (row: Element) => row.getBoundingClientRect().height || estimatedRowHeight;

function Spacer({ height }: { height: number }) {
  if (height <= 0) return null;
  return (
    <tr role="presentation" aria-hidden="true" className="ct-spacer">
      <td colSpan={7} style={{ height, padding: 0 }} />
    </tr>
  );
}

export function VirtualRows({
  scrollElement,
  rows,
  ticked,
  categories,
  catColor,
  onToggle,
  onSelect,
  onAssign,
  onCreate,
  activeIndex,
  focusRequest,
  onRowKey,
  onRowFocus,
}: VirtualRowsProps) {
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollElement,
    // Stable options and the default index keys (all rows are equally tall): an edit that makes a
    // new row list then does not make the virtualiser lay out every row again.
    measureElement: measureRow,
    estimateSize,
    initialRect: windowRect(),
    paddingStart: headingHeight,
    overscan: 12,
  });
  // The row may not be mounted yet: scroll it into the window, then focus it once it is there.
  useEffect(() => {
    if (!focusRequest || !scrollElement) return;
    const { index } = focusRequest;
    virtualizer.scrollToIndex(index, { align: 'auto' });
    let tries = 0;
    let frame = 0;
    const focusRow = () => {
      const row = scrollElement.querySelector<HTMLElement>(`tr[data-index="${index}"]`);
      if (row) row.focus({ preventScroll: false });
      else if (++tries < 10) frame = requestAnimationFrame(focusRow);
    };
    focusRow();
    return () => cancelAnimationFrame(frame);
  }, [focusRequest, scrollElement, virtualizer]);

  const items = virtualizer.getVirtualItems();
  const first = items[0];
  const last = items[items.length - 1];
  const above = first ? first.start - headingHeight : 0;
  const below = last ? virtualizer.getTotalSize() - last.end : 0;

  return (
    <tbody>
      <Spacer height={above} />
      {items.map((item) => {
        const contact = rows[item.index]!;
        return (
          <ContactRow
            key={contact.id}
            index={item.index}
            measureRef={virtualizer.measureElement}
            contact={contact}
            ticked={ticked.has(contact.id)}
            categories={categories}
            catColor={catColor}
            onToggle={onToggle}
            onSelect={onSelect}
            onAssign={onAssign}
            onCreate={onCreate}
            active={item.index === activeIndex}
            onRowKey={onRowKey}
            onRowFocus={onRowFocus}
          />
        );
      })}
      <Spacer height={below} />
    </tbody>
  );
}
