// One curved edge per node, from the centre or its parent, with travelling light dots.
import type { MapState } from './mapState';
import { mapMatrix } from './mapFrame';
import { nodeColor, palette, withAlpha } from './palette';
import { hullOnScreen } from './visibility';
import { dimFactor, edgeBaseOpacity, edgeDash, edgeWidth, solidLine } from './nodeStyle';
import type { StarNode } from './types';
import { detailFromCount, dotBelowPx, settlingSpeck } from './levelOfDetail';
import { drawCachesOn } from './drawCaches';
import { nodesById, pulsesByNode } from './nodeIndex';

interface Curve {
  x0: number;
  y0: number;
  cx: number;
  cy: number;
  x1: number;
  y1: number;
}

// The edge being drawn, and the corners of its hull: filled in for each edge in turn rather than
// made anew, as every frame visits the edges with light dots and each edge layer paint all of them.
const curve: Curve = { x0: 0, y0: 0, cx: 0, cy: 0, x1: 0, y1: 0 };
const hull = [0, 0, 0, 0, 0, 0];

function setEdgeCurve(from: { px: number; py: number } | undefined, to: StarNode): void {
  const x0 = from ? from.px : 0;
  const y0 = from ? from.py : 0;
  const dx = to.px - x0;
  const dy = to.py - y0;
  curve.x0 = hull[0] = x0;
  curve.y0 = hull[1] = y0;
  curve.cx = hull[2] = (x0 + to.px) / 2 - 0.14 * dy;
  curve.cy = hull[3] = (y0 + to.py) / 2 + 0.14 * dx;
  curve.x1 = hull[4] = to.px;
  curve.y1 = hull[5] = to.py;
}

/** Which parts of the edges to draw: the curves, which a kept layer may hold, and the moving light dots. */
export interface EdgeParts {
  lines: boolean;
  pulses: boolean;
  /** The node index to begin at (a picture painted a slice per frame). */
  from?: number;
  /** Stop once `performance.now()` has passed this; the return value says where. */
  deadline?: number;
  /** Only this node's edge. */
  only?: string;
}

const everyPart: EdgeParts = { lines: true, pulses: true };

/** Draws the edges; returns the index after the last node visited (the count when all were). */
export function drawEdges(ctx: CanvasRenderingContext2D, state: MapState, parts: EdgeParts = everyPart): number {
  const s = state.camera.s;
  const pulses = pulsesByNode(state.pulses);
  const m = mapMatrix(state);
  const large = state.nodes.length >= detailFromCount;
  const k = state.dpr * s;
  ctx.lineCap = 'round';
  ctx.setLineDash([]);
  dashInUse = null;
  const settling = state.settling !== null;
  const deadline = parts.deadline ?? Infinity;
  let i = parts.from ?? 0;
  for (; i < state.nodes.length; i++) {
    if (i % 32 === 0 && deadline !== Infinity && performance.now() > deadline) break;
    const node = state.nodes[i]!;
    if (parts.only !== undefined && node.id !== parts.only) continue;
    const mine = parts.pulses ? pulses.get(node.id) : undefined;
    // With the curves in a kept layer, only edges with light dots are visited.
    if (!parts.lines && !mine) continue;
    const hovered = node.id === state.hoveredId;
    if (settlingSpeck(state.nodes.length, node.rank, hovered, settling)) continue;
    const parent = node.degree === 1 || !node.parentId ? undefined : nodesById(state.nodes).get(node.parentId);
    setEdgeCurve(parent, node);
    // The curve lies inside the triangle of its end and control points; 6 covers width and dots.
    if (!hullOnScreen(state, m, hull, 6 / state.camera.s + 3)) continue;
    const color = nodeColor(node, state.catColor);
    if (parts.lines) {
      const fromColor = node.degree === 1 ? palette.gold : color;
      const opacity = edgeBaseOpacity(node, hovered) * dimFactor(node, state.categoryFilter);
      ctx.beginPath();
      ctx.moveTo(curve.x0, curve.y0);
      ctx.quadraticCurveTo(curve.cx, curve.cy, curve.x1, curve.y1);
      // On a large map an edge to a node drawn as a dot is a plain line: a gradient and dashes
      // cost five times as much there and cannot be told apart at that size.
      const plain = large && !hovered && node.r * k < dotBelowPx;
      if (plain) ctx.strokeStyle = withAlpha(color, opacity);
      else ctx.strokeStyle = edgeGradient(ctx, node, curve, fromColor, color, opacity);
      ctx.lineWidth = edgeWidth(node, hovered) / s;
      setDash(ctx, plain ? solidLine : edgeDash(node), s);
      ctx.stroke();
    }

    if (!mine) continue;
    for (const p of mine) {
      const a = Math.sin(Math.PI * p.t) * (node.degree === 1 ? 0.85 : 0.4);
      if (a < 0.02) continue;
      const t = p.t;
      const u = 1 - t;
      ctx.fillStyle = withAlpha(color, a);
      ctx.beginPath();
      ctx.arc(
        u * u * curve.x0 + 2 * u * t * curve.cx + t * t * curve.x1,
        u * u * curve.y0 + 2 * u * t * curve.cy + t * t * curve.y1,
        2.5,
        0,
        Math.PI * 2,
      );
      ctx.fill();
    }
  }
  ctx.setLineDash([]);
  return i;
}

function buildEdgeGradient(
  ctx: CanvasRenderingContext2D,
  c: Curve,
  from: string,
  to: string,
  opacity: number,
): CanvasGradient {
  const g = ctx.createLinearGradient(c.x0, c.y0, c.x1, c.y1);
  g.addColorStop(0, withAlpha(from, 0.45 * opacity));
  g.addColorStop(1, withAlpha(to, opacity));
  return g;
}

interface EdgeLook {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  from: string;
  to: string;
  opacity: number;
  gradient: CanvasGradient;
}

// Making a gradient costs more than stroking the edge with it; after the warm-up the ends stand
// still, so each edge keeps its gradient until an end, a colour or the opacity changes.
const edgeLooks = new WeakMap<CanvasRenderingContext2D, WeakMap<StarNode, EdgeLook>>();

function edgeGradient(
  ctx: CanvasRenderingContext2D,
  node: StarNode,
  c: Curve,
  from: string,
  to: string,
  opacity: number,
): CanvasGradient {
  if (!drawCachesOn()) return buildEdgeGradient(ctx, c, from, to, opacity);
  let looks = edgeLooks.get(ctx);
  if (!looks) {
    looks = new WeakMap();
    edgeLooks.set(ctx, looks);
  }
  const look = looks.get(node);
  if (
    look &&
    look.x0 === c.x0 &&
    look.y0 === c.y0 &&
    look.x1 === c.x1 &&
    look.y1 === c.y1 &&
    look.from === from &&
    look.to === to &&
    look.opacity === opacity
  )
    return look.gradient;
  const gradient = buildEdgeGradient(ctx, c, from, to, opacity);
  looks.set(node, { x0: c.x0, y0: c.y0, x1: c.x1, y1: c.y1, from, to, opacity, gradient });
  return gradient;
}

// Most edges share one of four patterns; setting an unchanged pattern again is skipped.
let dashInUse: readonly number[] | null = null;
let dashScale = 0;

function setDash(ctx: CanvasRenderingContext2D, dash: readonly number[], scale: number): void {
  if (dash === dashInUse && scale === dashScale) return;
  ctx.setLineDash(dash.map((d) => d / scale));
  dashInUse = dash;
  dashScale = scale;
}
