// Per-node visual rules shared by the edge and node drawing.
import type { MapState } from './mapState';
import type { StarNode } from './types';

export function dimFactor(node: StarNode, filter: string | null): number {
  if (filter === null) return 1;
  return node.contact?.category_id === filter ? 1 : 0.12;
}

const sampleEdgeOpacity = [0.4, 0.25, 0.15, 0.1, 0.07];
const sampleNodeOpacity = [0.85, 0.65, 0.45, 0.32, 0.22];

export function edgeBaseOpacity(node: StarNode, hovered: boolean): number {
  if (hovered) return 0.9;
  if (node.degree === 1) return node.freqScore > 60 ? 0.65 : 0.22;
  return sampleEdgeOpacity[node.degree - 2] ?? 0.07;
}

export function nodeBaseOpacity(degree: number): number {
  if (degree === 1) return 1;
  return sampleNodeOpacity[degree - 2] ?? 0.22;
}

// The patterns are shared, so that a caller can tell an unchanged one by its identity.
export const solidLine: readonly number[] = [];
const farDash: readonly number[] = [3, 8];
const rareDash: readonly number[] = [2.5, 9];
const someDash: readonly number[] = [5, 6];

/** Dash pattern in screen pixels; empty for a solid line. */
export function edgeDash(node: StarNode): readonly number[] {
  if (node.degree >= 3) return farDash;
  if (node.degree === 2 || node.freqScore > 60) return solidLine;
  if (node.freqScore < 25) return rareDash;
  return someDash;
}

export function edgeWidth(node: StarNode, hovered: boolean): number {
  const base = node.degree === 1 ? 1 + (node.ds / 100) * 2.2 : 0.7;
  return base + (hovered ? 1 : 0);
}

export function isEmphasised(node: StarNode, state: Pick<MapState, 'hoveredId' | 'drag'>): boolean {
  return node.id === state.hoveredId || node.id === state.drag?.id;
}

/** Body radius, swelling in a wave that runs outward in the breathing mode. */
export function drawnRadius(node: StarNode, state: Pick<MapState, 'mode' | 'time'>): number {
  if (state.mode !== 'breathe') return node.r;
  const D = Math.hypot(node.px, node.py);
  const sector = Math.floor(((Math.atan2(node.py, node.px) + Math.PI) / (2 * Math.PI)) * 5);
  return node.r * (1 + 0.45 * Math.sin(5 * state.time - 0.018 * D + 0.6 * sector));
}

/** Whether a node's name is written at the current zoom. */
export function showsName(node: StarNode, emphasised: boolean, scale: number): boolean {
  if (emphasised || node.contact?.category_id) return true;
  if (node.degree === 1) return node.rank < 22 || scale > 1.25;
  return scale > 1.35;
}
