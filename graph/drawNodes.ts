// Glowing nodes with their badges and zoom-dependent text lines, in list order.
//
// Each node is drawn in two frames: its shapes in a frame centred on the node and scaled by its
// drawn radius (so the cached unit gradients fit without further transforms), and its texts and
// badges in an upright frame centred on the node. Two transform changes per node keep the
// number of canvas calls, which dominate the frame, low.
import { buildBodyGradient, cachedGradient } from './gradientCache';
import { writeText } from './drawText';
import { mapMatrix, setMatrix, type Matrix } from './mapFrame';
import type { MapState } from './mapState';
import { degreeColor, nodeColor, palette, trendColor, withAlpha } from './palette';
import { dimFactor, drawnRadius, isEmphasised, nodeBaseOpacity, showsName } from './nodeStyle';
import type { StarNode } from './types';
import { discOnScreen, nodeReach } from './visibility';

function circle(ctx: CanvasRenderingContext2D, x: number, y: number, r: number): void {
  ctx.beginPath();
  ctx.arc(x, y, Math.max(0, r), 0, Math.PI * 2);
}

export function drawNodes(ctx: CanvasRenderingContext2D, state: MapState): void {
  const m = mapMatrix(state);
  for (const node of state.nodes) {
    if (discOnScreen(state, m, node.px, node.py, nodeReach(node.r))) drawNode(ctx, state, m, node);
  }
  setMatrix(ctx, m);
}

interface NodeLook {
  color: string;
  op: number;
  emphasised: boolean;
}

function drawNode(ctx: CanvasRenderingContext2D, state: MapState, m: Matrix, node: StarNode): void {
  const look: NodeLook = {
    color: nodeColor(node, state.catColor),
    op: nodeBaseOpacity(node.degree) * dimFactor(node, state.categoryFilter),
    emphasised: isEmphasised(node, state),
  };
  drawShapes(ctx, state, m, node, look);
  drawTexts(ctx, state, m, node, look);
}

/** Shapes in the node frame: origin at the node, one unit = the drawn radius ρ in map units. */
function drawShapes(ctx: CanvasRenderingContext2D, state: MapState, m: Matrix, node: StarNode, look: NodeLook): void {
  const s = state.camera.s;
  const t = state.time;
  const { r } = node;
  const { color, op, emphasised } = look;
  const rho = Math.max(1e-6, drawnRadius(node, state));
  const u = 1 / rho;
  const D = Math.hypot(node.px, node.py);
  ctx.beginPath();
  ctx.setTransform(m.a * rho, m.b * rho, m.c * rho, m.d * rho,
    m.a * node.px + m.c * node.py + m.e, m.b * node.px + m.d * node.py + m.f);

  if (state.ripple && state.ripple.id === node.id && state.clockMs < state.ripple.until) {
    ctx.lineWidth = (2 / s) * u;
    for (let k = 0; k < 3; k++) {
      const q = (1.6 * t + k / 3) % 1;
      ctx.strokeStyle = withAlpha(palette.gold, (1 - q) * 0.9);
      circle(ctx, 0, 0, (r + q * r * 3.2) * u);
      ctx.stroke();
    }
  }

  if (node.contact?.category_id && !emphasised) {
    const R = r * (2.2 + 0.18 * Math.sin(2 * t + 0.01 * D));
    const g = ctx.createRadialGradient(0, 0, 0.6 * r * u, 0, 0, R * u);
    g.addColorStop(0, withAlpha(color, 0.28));
    g.addColorStop(1, withAlpha(color, 0));
    ctx.fillStyle = g;
    circle(ctx, 0, 0, R * u);
    ctx.fill();
  }

  if (emphasised) {
    for (let k = 0; k < 4; k++) {
      ctx.strokeStyle = withAlpha(color, (0.18 - 0.04 * k) * op);
      ctx.lineWidth = ((1.2 - 0.2 * k) / s) * u;
      circle(ctx, 0, 0, (r * (1.5 + 0.8 * k) + 3 * Math.sin(3 * t + k)) * u);
      ctx.stroke();
    }
    const glow = ctx.createRadialGradient(0, 0, 0, 0, 0, 2.6 * r * u);
    glow.addColorStop(0, withAlpha(color, 0.22 * op));
    glow.addColorStop(1, withAlpha(color, 0));
    ctx.fillStyle = glow;
    circle(ctx, 0, 0, 2.6 * r * u);
    ctx.fill();
  }

  // Body: the cached gradient holds the full-opacity stops; globalAlpha scales them all alike.
  if (state.cacheGradients) {
    ctx.fillStyle = cachedGradient(ctx, `body-${color}`, () => buildBodyGradient(ctx, color, 1));
    ctx.globalAlpha = op;
  } else {
    ctx.fillStyle = buildBodyGradient(ctx, color, op);
  }
  circle(ctx, 0, 0, 1);
  ctx.fill();
  ctx.globalAlpha = 1;

  ctx.fillStyle = `rgba(255,255,255,${0.24 * op})`;
  circle(ctx, -0.28, -0.3, 0.25);
  ctx.fill();

  ctx.strokeStyle = emphasised ? withAlpha(color, 0.9) : withAlpha(color, 0.5 * op);
  ctx.lineWidth = ((emphasised ? 2.2 : 1.2) / s) * u;
  circle(ctx, 0, 0, 1);
  ctx.stroke();
}

/** Texts and badges in the upright frame: origin at the node, map units, not turned. */
function drawTexts(ctx: CanvasRenderingContext2D, state: MapState, m: Matrix, node: StarNode, look: NodeLook): void {
  const s = state.camera.s;
  const k = state.dpr * s;
  const { r } = node;
  const { color, op, emphasised } = look;
  ctx.beginPath();
  ctx.setTransform(k, 0, 0, k, m.a * node.px + m.c * node.py + m.e, m.b * node.px + m.d * node.py + m.f);
  // Anchors below or beside the node turn with the map; the letters stay level.
  const cos = Math.cos(state.angle);
  const sin = Math.sin(state.angle);
  const at = (dx: number, dy: number): [number, number] => [cos * dx - sin * dy, sin * dx + cos * dy];

  if (node.avatar) {
    writeText(ctx, node.avatar, 0, 0, { size: 0.6 * r, bold: true, color: `rgba(255,255,255,${0.96 * op})` });
  }
  if (node.degree >= 2) {
    writeText(ctx, `${node.degree}°`, ...at(0.72 * r, -0.72 * r), { size: 6.5, color: withAlpha(degreeColor(node.degree), 0.9) });
  }
  if (node.degree === 1 && node.trend !== 'flat') drawTrendBadge(ctx, node, ...at(0.75 * r, -0.75 * r));

  if (showsName(node, emphasised, s)) {
    const nameColor = emphasised ? '#ffffff'
      : node.degree === 1 ? '#d8e4f5'
        : withAlpha(palette.slate, Math.min(1, 0.4 + (s - 1) * 0.5));
    writeText(ctx, node.name, ...at(0, r + 4), {
      size: node.degree === 1 ? 9.5 : 7.5, bold: emphasised, color: nameColor, baseline: 'top', outline: true,
    });
  }
  if (emphasised) return;
  if (node.degree === 1) {
    const company = node.company || node.industry;
    if (s > 1.8 && company) {
      writeText(ctx, company, ...at(0, r + 16), {
        size: 7, color: withAlpha('#3d4f6a', Math.min(0.8, (s - 1.8) * 1.5)), baseline: 'top',
      });
    }
    if (s > 2.2) {
      writeText(ctx, `${node.ds}分`, ...at(0, r + 26), {
        size: 7.5, color: withAlpha(color, Math.min(0.85, (s - 2.2) * 2)), baseline: 'top',
      });
    }
  } else if (s > 1.8) {
    writeText(ctx, `${node.degree}°人脉`, ...at(0, r + 14), {
      size: 6.5, color: withAlpha(degreeColor(node.degree), Math.min(0.7, (s - 1.8) * 1.2)), baseline: 'top',
    });
  }
}

function drawTrendBadge(ctx: CanvasRenderingContext2D, node: StarNode, x: number, y: number): void {
  const color = trendColor(node.trend);
  ctx.fillStyle = `${palette.panel}f2`;
  circle(ctx, x, y, 7);
  ctx.fill();
  ctx.strokeStyle = color;
  ctx.lineWidth = 1.5;
  ctx.stroke();
  const sign = node.trend === 'up' ? 1 : -1;
  ctx.fillStyle = color;
  ctx.beginPath();
  ctx.moveTo(x, y - 3.4 * sign);
  ctx.lineTo(x - 3.4, y + 2.38 * sign);
  ctx.lineTo(x + 3.4, y + 2.38 * sign);
  ctx.closePath();
  ctx.fill();
}
