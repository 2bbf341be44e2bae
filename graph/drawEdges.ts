// One curved edge per node, from the centre or its parent, with travelling light dots.
import { cachedGradient } from './gradientCache';
import { mapMatrix, setMatrix, type Matrix } from './drawText';
import type { EdgePulse } from './layout';
import type { MapState } from './mapState';
import { nodeColor, palette, withAlpha } from './palette';
import { dimFactor, edgeBaseOpacity, edgeDash, edgeWidth } from './nodeStyle';
import type { StarNode } from './types';

interface Curve {
  x0: number; y0: number; cx: number; cy: number; x1: number; y1: number;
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

export function drawEdges(ctx: CanvasRenderingContext2D, state: MapState): void {
  const s = state.camera.s;
  const byId = new Map(state.nodes.map((n) => [n.id, n] as const));
  const pulses = pulsesByNode(state.pulses);
  const m = mapMatrix(state);
  ctx.lineCap = 'round';
  for (const node of state.nodes) {
    const hovered = node.id === state.hoveredId;
    const parent = node.degree === 1 || !node.parentId ? undefined : byId.get(node.parentId);
    const curve = edgeCurve(parent, node);
    const color = nodeColor(node, state.catColor);
    const fromColor = node.degree === 1 ? palette.gold : color;
    const opacity = edgeBaseOpacity(node, hovered) * dimFactor(node, state.categoryFilter);
    const width = edgeWidth(node, hovered);
    const dash = edgeDash(node);

    ctx.beginPath();
    ctx.moveTo(curve.x0, curve.y0);
    ctx.quadraticCurveTo(curve.cx, curve.cy, curve.x1, curve.y1);
    const length = Math.hypot(curve.x1 - curve.x0, curve.y1 - curve.y0);
    if (state.cacheGradients && length > 1e-6) {
      strokeInEdgeFrame(ctx, m, curve, length, fromColor, color, opacity, width / s, dash.map((d) => d / s));
    } else {
      const g = ctx.createLinearGradient(curve.x0, curve.y0, curve.x1, curve.y1);
      g.addColorStop(0, withAlpha(fromColor, 0.45 * opacity));
      g.addColorStop(1, withAlpha(color, opacity));
      ctx.strokeStyle = g;
      ctx.lineWidth = width / s;
      ctx.setLineDash(dash.map((d) => d / s));
      ctx.stroke();
    }

    const mine = pulses.get(node.id);
    if (!mine) continue;
    ctx.setLineDash([]);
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
}

/**
 * Strokes the current path with a gradient laid along the unit x axis, by switching to a frame in
 * which the edge runs from (0, 0) to (1, 0). The frame is a rotation and a uniform scale, so widths
 * and dashes divided by the edge's length come out as they would in map space.
 */
function strokeInEdgeFrame(
  ctx: CanvasRenderingContext2D, m: Matrix, c: Curve, length: number,
  fromColor: string, toColor: string, opacity: number, width: number, dash: number[],
): void {
  // Map matrix × translate(from) × rotate(edge direction) × scale(length).
  const ux = c.x1 - c.x0;
  const uy = c.y1 - c.y0;
  ctx.setTransform(
    m.a * ux + m.c * uy, m.b * ux + m.d * uy,
    m.c * ux - m.a * uy, m.d * ux - m.b * uy,
    m.a * c.x0 + m.c * c.y0 + m.e, m.b * c.x0 + m.d * c.y0 + m.f,
  );
  ctx.strokeStyle = cachedGradient(ctx, `edge-${fromColor}-${toColor}`, () => {
    const g = ctx.createLinearGradient(0, 0, 1, 0);
    g.addColorStop(0, withAlpha(fromColor, 0.45));
    g.addColorStop(1, withAlpha(toColor, 1));
    return g;
  });
  ctx.globalAlpha = opacity;
  ctx.lineWidth = width / length;
  ctx.setLineDash(dash.map((d) => d / length));
  ctx.stroke();
  ctx.globalAlpha = 1;
  setMatrix(ctx, m);
}
