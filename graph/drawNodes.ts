// Glowing nodes with their badges and zoom-dependent text lines, in list order.
import { buildBodyGradient, buildFadeGradient, cachedGradient } from './gradientCache';
import { drawLabel, enterUprightFrame, mapMatrix, setMatrix, type Matrix } from './drawText';
import type { MapState } from './mapState';
import { degreeColor, nodeColor, palette, trendColor, withAlpha } from './palette';
import { dimFactor, drawnRadius, isEmphasised, nodeBaseOpacity, showsName } from './nodeStyle';
import type { StarNode } from './types';

function disc(ctx: CanvasRenderingContext2D, x: number, y: number, r: number): void {
  ctx.beginPath();
  ctx.arc(x, y, Math.max(0, r), 0, Math.PI * 2);
}

export function drawNodes(ctx: CanvasRenderingContext2D, state: MapState): void {
  const m = mapMatrix(state);
  for (const node of state.nodes) drawNode(ctx, state, m, node);
}

function drawNode(ctx: CanvasRenderingContext2D, state: MapState, m: Matrix, node: StarNode): void {
  const s = state.camera.s;
  const t = state.time;
  const { px, py, r } = node;
  const color = nodeColor(node, state.catColor);
  const op = nodeBaseOpacity(node.degree) * dimFactor(node, state.categoryFilter);
  const emphasised = isEmphasised(node, state);
  const rho = drawnRadius(node, state);
  const D = Math.hypot(px, py);

  if (state.ripple && state.ripple.id === node.id && state.clockMs < state.ripple.until) {
    ctx.lineWidth = 2 / s;
    for (let k = 0; k < 3; k++) {
      const q = (1.6 * t + k / 3) % 1;
      ctx.strokeStyle = withAlpha(palette.gold, (1 - q) * 0.9);
      disc(ctx, px, py, r + q * r * 3.2);
      ctx.stroke();
    }
  }

  if (node.contact?.category_id && !emphasised) {
    const R = r * (2.2 + 0.18 * Math.sin(2 * t + 0.01 * D));
    const g = ctx.createRadialGradient(px, py, 0.6 * r, px, py, R);
    g.addColorStop(0, withAlpha(color, 0.28));
    g.addColorStop(1, withAlpha(color, 0));
    ctx.fillStyle = g;
    disc(ctx, px, py, R);
    ctx.fill();
  }

  if (emphasised) {
    for (let k = 0; k < 4; k++) {
      ctx.strokeStyle = withAlpha(color, (0.18 - 0.04 * k) * op);
      ctx.lineWidth = (1.2 - 0.2 * k) / s;
      disc(ctx, px, py, r * (1.5 + 0.8 * k) + 3 * Math.sin(3 * t + k));
      ctx.stroke();
    }
    fillUnit(ctx, state, m, `glow-${color}`, () => buildFadeGradient(ctx, color, 1, 0.22, 0),
      () => buildFadeGradient(ctx, color, 2.6 * r, 0.22 * op, 0), px, py, 2.6 * r, op);
  }

  fillUnit(ctx, state, m, `body-${color}`, () => buildBodyGradient(ctx, color, 1, 0, 0, 1),
    () => buildBodyGradient(ctx, color, rho, 0, 0, op), px, py, rho, op);

  ctx.fillStyle = `rgba(255,255,255,${0.24 * op})`;
  disc(ctx, px - 0.28 * rho, py - 0.3 * rho, 0.25 * rho);
  ctx.fill();

  ctx.strokeStyle = emphasised ? withAlpha(color, 0.9) : withAlpha(color, 0.5 * op);
  ctx.lineWidth = (emphasised ? 2.2 : 1.2) / s;
  disc(ctx, px, py, rho);
  ctx.stroke();

  if (node.avatar) {
    drawLabel(ctx, state, m, node.avatar, px, py, { size: 0.6 * r, bold: true, color: `rgba(255,255,255,${0.96 * op})` });
  }
  if (node.degree >= 2) {
    drawLabel(ctx, state, m, `${node.degree}°`, px + 0.72 * r, py - 0.72 * r, { size: 6.5, color: withAlpha(degreeColor(node.degree), 0.9) });
  }
  if (node.degree === 1 && node.trend !== 'flat') drawTrendBadge(ctx, state, m, node);
  drawTextLines(ctx, state, m, node, color, emphasised);
}

/**
 * Fills a disc of `radius` at (x, y). With caching, a unit-disc gradient of full opacity is
 * scaled into place and faded by globalAlpha, which gives the pixels of the per-frame gradient.
 */
function fillUnit(
  ctx: CanvasRenderingContext2D, state: MapState, m: Matrix, key: string,
  buildUnit: () => CanvasGradient, buildPlaced: () => CanvasGradient,
  x: number, y: number, radius: number, opacity: number,
): void {
  if (radius <= 0) return;
  const e = m.a * x + m.c * y + m.e;
  const f = m.b * x + m.d * y + m.f;
  if (state.cacheGradients) {
    ctx.setTransform(m.a * radius, m.b * radius, m.c * radius, m.d * radius, e, f);
    ctx.fillStyle = cachedGradient(ctx, key, buildUnit);
    ctx.globalAlpha = opacity;
    disc(ctx, 0, 0, 1);
  } else {
    ctx.setTransform(m.a, m.b, m.c, m.d, e, f);
    ctx.fillStyle = buildPlaced();
    disc(ctx, 0, 0, radius);
  }
  ctx.fill();
  ctx.globalAlpha = 1;
  setMatrix(ctx, m);
}

function drawTrendBadge(ctx: CanvasRenderingContext2D, state: MapState, m: Matrix, node: StarNode): void {
  const color = trendColor(node.trend);
  enterUprightFrame(ctx, state, m, node.px + 0.75 * node.r, node.py - 0.75 * node.r);
  ctx.fillStyle = `${palette.panel}f2`;
  disc(ctx, 0, 0, 7);
  ctx.fill();
  ctx.strokeStyle = color;
  ctx.lineWidth = 1.5;
  ctx.stroke();
  const sign = node.trend === 'up' ? 1 : -1;
  ctx.fillStyle = color;
  ctx.beginPath();
  ctx.moveTo(0, -3.4 * sign);
  ctx.lineTo(-3.4, 2.38 * sign);
  ctx.lineTo(3.4, 2.38 * sign);
  ctx.closePath();
  ctx.fill();
  setMatrix(ctx, m);
}

function drawTextLines(ctx: CanvasRenderingContext2D, state: MapState, m: Matrix, node: StarNode, color: string, emphasised: boolean): void {
  const s = state.camera.s;
  const { px, py, r } = node;
  if (showsName(node, emphasised, s)) {
    const nameColor = emphasised ? '#ffffff'
      : node.degree === 1 ? '#d8e4f5'
        : withAlpha(palette.slate, Math.min(1, 0.4 + (s - 1) * 0.5));
    drawLabel(ctx, state, m, node.name, px, py + r + 4, {
      size: node.degree === 1 ? 9.5 : 7.5, bold: emphasised, color: nameColor, baseline: 'top', outline: true,
    });
  }
  if (emphasised) return;
  if (node.degree === 1) {
    const company = node.company || node.industry;
    if (s > 1.8 && company) {
      drawLabel(ctx, state, m, company, px, py + r + 16, {
        size: 7, color: withAlpha('#3d4f6a', Math.min(0.8, (s - 1.8) * 1.5)), baseline: 'top',
      });
    }
    if (s > 2.2) {
      drawLabel(ctx, state, m, `${node.ds}分`, px, py + r + 26, {
        size: 7.5, color: withAlpha(color, Math.min(0.85, (s - 2.2) * 2)), baseline: 'top',
      });
    }
  } else if (s > 1.8) {
    drawLabel(ctx, state, m, `${node.degree}°人脉`, px, py + r + 14, {
      size: 6.5, color: withAlpha(degreeColor(node.degree), Math.min(0.7, (s - 1.8) * 1.2)), baseline: 'top',
    });
  }
}
