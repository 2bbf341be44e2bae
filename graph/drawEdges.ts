// One curved edge per node, from the centre or its parent, with travelling light dots.
import type { EdgePulse } from './layout';
import type { MapState } from './mapState';
import { mapMatrix } from './mapFrame';
import { nodeColor, palette, withAlpha } from './palette';
import { hullOnScreen } from './visibility';
import { dimFactor, edgeBaseOpacity, edgeDash, edgeWidth } from './nodeStyle';
import type { StarNode } from './types';
import { detailFromCount, dotBelowPx, settlingSpeck } from './levelOfDetail';
import { drawCachesOn } from './drawCaches';

interface Curve {
  x0: number;
  y0: number;
  cx: number;
  cy: number;
  x1: number;
  y1: number;
}

function edgeCurve(from: { px: number; py: number } | undefined, to: StarNode): Curve {
  const x0 = from ? from.px : 0;
  const y0 = from ? from.py : 0;
  const dx = to.px - x0;
  const dy = to.py - y0;
  return { x0, y0, cx: (x0 + to.px) / 2 - 0.14 * dy, cy: (y0 + to.py) / 2 + 0.14 * dx, x1: to.px, y1: to.py };
}

function curvePoint(c: Curve, t: number): { x: number; y: number } {
  const u = 1 - t;
  return {
    x: u * u * c.x0 + 2 * u * t * c.cx + t * t * c.x1,
    y: u * u * c.y0 + 2 * u * t * c.cy + t * t * c.y1,
  };
}

function pulsesByNode(pulses: readonly EdgePulse[]): Map<string, EdgePulse[]> {
  const map = new Map<string, EdgePulse[]>();
  for (const p of pulses) {
    const list = map.get(p.nodeId);
    if (list) list.push(p);
    else map.set(p.nodeId, [p]);
  }
  return map;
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
  let byId: Map<string, StarNode> | null = null;
  const pulses = pulsesByNode(state.pulses);
  const m = mapMatrix(state);
  const large = state.nodes.length >= detailFromCount;
  const k = state.dpr * s;
  ctx.lineCap = 'round';
  ctx.setLineDash([]);
  dashInUse = '@';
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
    byId ??= new Map(state.nodes.map((n) => [n.id, n] as const));
    const parent = node.degree === 1 || !node.parentId ? undefined : byId.get(node.parentId);
    const curve = edgeCurve(parent, node);
    // The curve lies inside the triangle of its end and control points; 6 covers width and dots.
    if (!hullOnScreen(state, m, [curve.x0, curve.y0, curve.cx, curve.cy, curve.x1, curve.y1], 6 / state.camera.s + 3))
      continue;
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
      setDash(ctx, plain ? [] : edgeDash(node), s);
      ctx.stroke();
    }

    if (!mine) continue;
    for (const p of mine) {
      const a = Math.sin(Math.PI * p.t) * (node.degree === 1 ? 0.85 : 0.4);
      if (a < 0.02) continue;
      const pt = curvePoint(curve, p.t);
      ctx.fillStyle = withAlpha(color, a);
      ctx.beginPath();
      ctx.arc(pt.x, pt.y, 2.5, 0, Math.PI * 2);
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
let dashInUse = '';

function setDash(ctx: CanvasRenderingContext2D, dash: number[], scale: number): void {
  const key = `${dash.join(',')}@${scale}`;
  if (key === dashInUse) return;
  ctx.setLineDash(dash.map((d) => d / scale));
  dashInUse = key;
}
