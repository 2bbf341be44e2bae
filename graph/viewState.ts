// The map's view settings and the arithmetic of the toolbar's controls.
import type { Contact } from '../data/records';
import type { MotionMode } from './types';

export const batchSizes = [50, 100, 150, 200, 300] as const;
export const depths = [1, 2, 3, 4, 5, 6] as const;

export interface ViewSettings {
  depth: number;
  batchSize: number;
  pageStart: number;
  categoryFilter: string | null;
}

export const initialViewSettings: ViewSettings = { depth: 1, batchSize: 100, pageStart: 0, categoryFilter: null };

export function nextMode(mode: MotionMode): MotionMode {
  if (mode === 'rotate') return 'breathe';
  if (mode === 'breathe') return 'static';
  return 'rotate';
}

export const modeLabels: Record<MotionMode, string> = {
  rotate: '⟳ 旋转',
  breathe: '◉ 呼吸',
  // U+FE0E asks for the plain text glyph: ⏸ alone may be drawn as a colour emoji.
  static: '⏸\uFE0E 静止',
};

/** "‹": back one batch, or from the first page round to the last. */
export function previousPageStart(pageStart: number, batchSize: number, total: number): number {
  if (pageStart <= 0) return Math.floor((total - 1) / batchSize) * batchSize;
  return Math.max(0, pageStart - batchSize);
}

/** "›": forward one batch, wrapping to the start past the end. */
export function nextPageStart(pageStart: number, batchSize: number, total: number): number {
  const next = pageStart + batchSize;
  return next >= total ? 0 : next;
}

export interface BuildInputs {
  contacts: readonly Contact[];
  settings: ViewSettings;
}

/** Whether a change of inputs can change the node list, so the map must be built again. */
export function needsRebuild(before: BuildInputs, after: BuildInputs): boolean {
  if (before.contacts !== after.contacts) return true;
  const a = before.settings;
  const b = after.settings;
  if (a.depth !== b.depth || a.categoryFilter !== b.categoryFilter) return true;
  const total = after.contacts.length;
  const pagingBefore = total > a.batchSize;
  const pagingAfter = total > b.batchSize;
  if (a.pageStart !== b.pageStart && pagingAfter) return true;
  if (a.batchSize !== b.batchSize) {
    const sameList = b.categoryFilter === null && !pagingBefore && !pagingAfter;
    return !sameList;
  }
  return false;
}
