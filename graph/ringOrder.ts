// The keyboard's way round the star map: the contacts on the map in the order they sit on their
// rings, innermost ring first, each ring clockwise from the top. Turning the map keeps this order.
import type { StarNode } from './types';

/** Nodes whose distances from the centre differ by less than this share a ring. */
const ringBand = 40;

function clockwiseFromTop(node: StarNode): number {
  // Screen y grows downwards: top is −π/2; clockwise on screen is increasing atan2.
  const a = Math.atan2(node.py, node.px) + Math.PI / 2;
  return a < 0 ? a + 2 * Math.PI : a;
}

/** The map's contacts (first-degree nodes), in ring order. */
export function ringOrder(nodes: readonly StarNode[]): StarNode[] {
  return nodes
    .filter((n) => n.degree === 1 && n.contact)
    .map((node) => ({ node, ring: Math.round(node.targetDist / ringBand), angle: clockwiseFromTop(node) }))
    .sort((a, b) => a.ring - b.ring || a.angle - b.angle)
    .map(({ node }) => node);
}

/** Where a key moves the active entry of a list of `count`, wrapping round the ring; null for other keys. */
export function ringKeyTarget(key: string, index: number, count: number): number | null {
  if (count === 0) return null;
  switch (key) {
    case 'ArrowDown':
    case 'ArrowRight':
      return (index + 1) % count;
    case 'ArrowUp':
    case 'ArrowLeft':
      return (index - 1 + count) % count;
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    default:
      return null;
  }
}
