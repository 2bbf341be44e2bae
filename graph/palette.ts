// The star map's own palette: it draws on a canvas, outside the page theme.
import type { CatColor } from '../data/records';
import type { StarNode } from './types';

export const palette = {
  background: '#070910',
  panel: '#0d1220',
  gold: '#c9953a',
  lightGold: '#dea84a',
  strongRed: '#e05050',
  mediumAmber: '#d48a20',
  weakBlue: '#4488d0',
  upGreen: '#30c070',
  slate: '#7a8fad',
} as const;

// The map asks for a handful of colours thousands of times a frame; parse each once.
const channels = new Map<string, string>();

/** "#rrggbb" and an opacity → "rgba(r,g,b,a)". */
export function withAlpha(color: string, alpha: number): string {
  let rgb = channels.get(color);
  if (rgb === undefined) {
    const hex = color.startsWith('#') ? color.slice(1) : color;
    rgb = `${parseInt(hex.slice(0, 2), 16)},${parseInt(hex.slice(2, 4), 16)},${parseInt(hex.slice(4, 6), 16)}`;
    if (channels.size < 256) channels.set(color, rgb);
  }
  return `rgba(${rgb},${alpha})`;
}

export function degreeColor(degree: number): string {
  switch (degree) {
    case 2:
      return '#7c6fcd';
    case 3:
      return '#4a9d8f';
    case 4:
      return '#6b7280';
    case 5:
      return '#e07040';
    default:
      return '#d04070';
  }
}

/** Indexed by degree; 0 is never shown. */
export const degreeLabels = ['', '直接人脉', '朋友的朋友', '间接关系', '延伸网络', '广阔人脉', '六度全网'] as const;

export function degreeLabel(degree: number): string {
  return degreeLabels[degree] ?? '';
}

/** Colour of a decayed strength, by the three closeness tiers. */
export function tierColor(ds: number): string {
  if (ds >= 75) return palette.strongRed;
  if (ds >= 50) return palette.mediumAmber;
  return palette.weakBlue;
}

const sixDigitColor = /^#[0-9a-f]{6}$/i;

export function nodeColor(node: StarNode, catColor: CatColor): string {
  if (node.degree !== 1) return degreeColor(node.degree);
  const categoryId = node.contact?.category_id;
  const fromCategory = categoryId ? catColor[categoryId] : undefined;
  // The canvas keeps its previous colour when given an unreadable one, which would paint this
  // node in its neighbour's colour; a malformed category colour falls back to the tier instead.
  return fromCategory && sixDigitColor.test(fromCategory) ? fromCategory : tierColor(node.ds);
}

export function trendColor(trend: StarNode['trend']): string {
  if (trend === 'up') return palette.upGreen;
  if (trend === 'down') return palette.strongRed;
  return palette.slate;
}
