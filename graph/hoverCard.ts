// The small card above a hovered node: activity and trend, or what a sample node stands for.
import { worldToScreen } from './camera';
import { fillCanvasText, fontFamily, setFont } from './drawText';
import type { MapState } from './mapState';
import { degreeColor, degreeLabel, palette, trendColor, withAlpha } from './palette';
import type { StarNode } from './types';

const trendWords = { up: '上升', down: '下降', flat: '稳定' } as const;

export function frequencyWord(freqScore: number): string {
  if (freqScore > 60) return '高频';
  if (freqScore >= 25) return '中频';
  return '低频';
}

export interface CardText {
  lines: string[];
  firstColor: string;
}

export function hoverCardText(node: StarNode): CardText {
  if (node.degree === 1) {
    return {
      lines: [
        `${node.interactions}次 · ${trendWords[node.trend]}`,
        `${node.company || '—'} · ${frequencyWord(node.freqScore)}`,
      ],
      firstColor: trendColor(node.trend),
    };
  }
  return { lines: [`${node.degree}° ${degreeLabel(node.degree)}`, '示意网络'], firstColor: degreeColor(node.degree) };
}

export interface CardBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Keeps the card 8 px inside the view and above the node where there is room. */
export function hoverCardBox(
  anchorX: number,
  anchorY: number,
  screenRadius: number,
  textWidth: number,
  lineCount: number,
  viewW: number,
): CardBox {
  const width = textWidth + 28;
  const height = 21.5 * lineCount + 18;
  return {
    left: Math.min(viewW - width - 8, Math.max(8, anchorX - width / 2)),
    top: Math.max(8, anchorY - screenRadius - height - 14),
    width,
    height,
  };
}

/** Rounded rectangle from straight sides joined by circular arcs. */
export function roundRectPath(
  ctx: CanvasRenderingContext2D,
  x: number,
  y: number,
  w: number,
  h: number,
  radius: number,
): void {
  const r = Math.min(radius, w / 2, h / 2);
  ctx.beginPath();
  ctx.moveTo(x + r, y);
  ctx.lineTo(x + w - r, y);
  ctx.arc(x + w - r, y + r, r, -Math.PI / 2, 0);
  ctx.lineTo(x + w, y + h - r);
  ctx.arc(x + w - r, y + h - r, r, 0, Math.PI / 2);
  ctx.lineTo(x + r, y + h);
  ctx.arc(x + r, y + h - r, r, Math.PI / 2, Math.PI);
  ctx.lineTo(x, y + r);
  ctx.arc(x + r, y + r, r, Math.PI, (3 * Math.PI) / 2);
  ctx.closePath();
}

/** Drawn in screen space, after the vignette. */
export function drawHoverCard(ctx: CanvasRenderingContext2D, state: MapState): void {
  if (state.drag || state.hoveredId === null) return;
  const node = state.nodes.find((n) => n.id === state.hoveredId);
  if (!node) return;
  const { lines, firstColor } = hoverCardText(node);
  setFont(ctx, `12.5px ${fontFamily}`);
  const textWidth = Math.max(...lines.map((l) => ctx.measureText(l).width));
  const anchor = worldToScreen(state, node.px, node.py);
  const box = hoverCardBox(anchor.x, anchor.y, node.r * state.camera.s, textWidth, lines.length, state.w);
  roundRectPath(ctx, box.left, box.top, box.width, box.height, 10);
  ctx.fillStyle = `${palette.panel}f5`;
  ctx.fill();
  ctx.strokeStyle = withAlpha(firstColor, 0.5);
  ctx.lineWidth = 1.4;
  ctx.stroke();
  ctx.textAlign = 'center';
  ctx.textBaseline = 'top';
  lines.forEach((line, row) => {
    ctx.fillStyle = row === 0 ? firstColor : palette.slate;
    fillCanvasText(ctx, line, box.left + box.width / 2, box.top + 9 + 21.5 * row);
  });
}
