// One painter per part of a node. The map calls them in place and the picture cache
// (nodeSprites.ts) calls them on its surfaces, so a stamped part and a drawn one are the same
// pixels. Each paints in its part's own frame: the caller sets the transform.
import { buildBodyGradient, buildFadeGradient, cachedGradient } from './gradientCache';
import { palette, trendColor } from './palette';
import type { SurfaceContext } from './spriteCache';
import type { StarNode } from './types';

function circle(g: SurfaceContext, x: number, y: number, r: number): void {
  g.beginPath();
  g.arc(x, y, Math.max(0, r), 0, Math.PI * 2);
}

/** A glow in the unit disc: `color` at `inner` opacity from `from` of the radius, fading to nothing at the rim. */
export function paintGlow(g: SurfaceContext, color: string, inner: number, from: number): void {
  g.fillStyle = cachedGradient(g, `fade-${color}-${inner}-${from}`, (c) =>
    buildFadeGradient(c, color, 1, inner, 0, from),
  );
  circle(g, 0, 0, 1);
  g.fill();
}

export interface Rim {
  color: string;
  /** Line width in units of the body's radius. */
  width: number;
}

/** Body, shine and rim in the unit disc, lit from the frame's upper left. */
export function paintBody(g: SurfaceContext, color: string, opacity: number, rim: Rim): void {
  // The kept gradient holds the full-opacity stops; globalAlpha scales them all alike.
  g.fillStyle = cachedGradient(g, `body-${color}`, (c) => buildBodyGradient(c, color, 1));
  g.globalAlpha = opacity;
  circle(g, 0, 0, 1);
  g.fill();
  g.globalAlpha = 1;
  g.fillStyle = `rgba(255,255,255,${0.24 * opacity})`;
  circle(g, -0.28, -0.3, 0.25);
  g.fill();
  g.strokeStyle = rim.color;
  g.lineWidth = rim.width;
  circle(g, 0, 0, 1);
  g.stroke();
}

/** The trend badge centred at (x, y), in map units. */
export function paintTrendBadge(g: SurfaceContext, trend: StarNode['trend'], x: number, y: number): void {
  const color = trendColor(trend);
  g.fillStyle = `${palette.panel}f2`;
  circle(g, x, y, 7);
  g.fill();
  g.strokeStyle = color;
  g.lineWidth = 1.5;
  g.stroke();
  const sign = trend === 'up' ? 1 : -1;
  g.fillStyle = color;
  g.beginPath();
  g.moveTo(x, y - 3.4 * sign);
  g.lineTo(x - 3.4, y + 2.38 * sign);
  g.lineTo(x + 3.4, y + 2.38 * sign);
  g.closePath();
  g.fill();
}
