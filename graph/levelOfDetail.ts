// How much of each node a large map draws. Up to a few thousand nodes every node gets its glow,
// body and texts; beyond that a frame of all of them would take seconds in the app's
// software-rendered view, so nodes too small to show a glow or a name are drawn as plain dots,
// and names are written only for the strongest contacts and for nodes zoomed in close. While
// such a map settles, every node moves every frame: only the named ones are drawn whole, the
// others as specks without edges, until it comes to rest.

/** Node count from which the map draws by level of detail. */
export const detailFromCount = 2000;
/** Below this radius on screen, device pixels, a node is a plain dot. */
export const dotBelowPx = 3;
/** From this radius on screen a node gets its glow again. */
export const glowFromPx = 6;
/** From this radius on screen a node's texts are written whatever its rank. */
export const textsFromPx = 14;
/** The strongest contacts (by rank on the map) keep their names at any zoom. */
export const namedRanks = 50;

export interface NodeDetail {
  /** A plain dot of the node's colour instead of its body picture. */
  dot: boolean;
  glow: boolean;
  texts: boolean;
}

const everything: NodeDetail = { dot: false, glow: true, texts: true };
const speck: NodeDetail = { dot: true, glow: false, texts: false };

/** Whether a node of a settling large map is drawn as a speck without its edge (see above). */
export function settlingSpeck(count: number, rank: number, emphasised: boolean, settling: boolean): boolean {
  return settling && count >= detailFromCount && !emphasised && rank >= namedRanks;
}

/**
 * What to draw of a node with `radiusPx` on screen, of rank `rank`, on a map of `count` nodes.
 * A hovered, dragged or located node is always drawn whole.
 */
export function nodeDetail(
  count: number,
  radiusPx: number,
  rank: number,
  emphasised: boolean,
  settling = false,
): NodeDetail {
  if (count < detailFromCount || emphasised) return everything;
  if (radiusPx < dotBelowPx || settlingSpeck(count, rank, emphasised, settling)) return speck;
  return { dot: false, glow: radiusPx >= glowFromPx, texts: rank < namedRanks || radiusPx >= textsFromPx };
}
