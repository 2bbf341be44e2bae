// Everything behind and around the nodes: sky, glow, constellation, rings, the user's disc.
import { buildFadeGradient, cachedGradient } from './gradientCache';
import { drawLabel, fillCanvasText, fontFamily, setFont, writeText, type LabelStyle } from './drawText';
import { mapMatrix, setMatrix, type Matrix } from './mapFrame';
import type { MapState } from './mapState';
import { palette, withAlpha } from './palette';
import { buildVignette, vignettePicture } from './vignette';
import { drawCachesOn } from './drawCaches';

export function applyScreenTransform(ctx: CanvasRenderingContext2D, state: MapState): void {
  ctx.setTransform(state.dpr, 0, 0, state.dpr, 0, 0);
}

export function applyMapTransform(ctx: CanvasRenderingContext2D, state: MapState): void {
  applyScreenTransform(ctx, state);
  ctx.translate(state.w / 2 + state.camera.x, state.h / 2 + state.camera.y);
  ctx.scale(state.camera.s, state.camera.s);
  ctx.rotate(state.angle);
}

function wrap(value: number, size: number): number {
  return ((value % size) + size) % size;
}

export function drawSky(ctx: CanvasRenderingContext2D, state: MapState): void {
  const { w, h } = state;
  ctx.fillStyle = palette.background;
  ctx.fillRect(0, 0, w, h);
  // A fixed colour per kind with the twinkle in globalAlpha, so the canvas does not parse 160 new
  // colour texts every frame.
  let goldInUse: boolean | null = null;
  for (const star of state.stars) {
    const k = 0.55 + 0.45 * Math.sin(state.time * star.sp + star.ph);
    const x = wrap(star.x * w + 0.04 * state.camera.x, w);
    const y = wrap(star.y * h + 0.04 * state.camera.y, h);
    const opacity = star.gold ? star.a * k * 0.9 : star.a * k;
    if (star.gold !== goldInUse) ctx.fillStyle = star.gold ? palette.gold : 'rgb(200,214,235)';
    goldInUse = star.gold;
    ctx.globalAlpha = opacity;
    ctx.beginPath();
    ctx.arc(x, y, star.r, 0, Math.PI * 2);
    ctx.fill();
  }
  ctx.globalAlpha = 1;
}

function fillDisc(ctx: CanvasRenderingContext2D, x: number, y: number, r: number): void {
  ctx.beginPath();
  ctx.arc(x, y, r, 0, Math.PI * 2);
  ctx.fill();
}

/** How far from the map's origin the centre glow, the largest of the origin's discs, reaches (map units). */
export const originDiscsReach = 460;

export function drawCentreGlow(ctx: CanvasRenderingContext2D): void {
  ctx.fillStyle = cachedGradient(ctx, 'centre-glow', () => {
    const g = ctx.createRadialGradient(0, 0, 0, 0, 0, originDiscsReach);
    g.addColorStop(0, withAlpha(palette.gold, 0.07));
    g.addColorStop(0.5, withAlpha(palette.gold, 0.025));
    g.addColorStop(1, withAlpha(palette.gold, 0));
    return g;
  });
  fillDisc(ctx, 0, 0, originDiscsReach);
}

export function drawConstellation(ctx: CanvasRenderingContext2D, state: MapState): void {
  const first = state.nodes.slice(0, 8);
  ctx.strokeStyle = withAlpha(palette.gold, 0.04);
  ctx.lineWidth = 0.5 / state.camera.s;
  for (let i = 0; i < first.length; i++) {
    for (let j = i + 1; j < first.length; j++) {
      const a = first[i]!;
      const b = first[j]!;
      if (Math.hypot(a.px - b.px, a.py - b.py) >= 200) continue;
      ctx.beginPath();
      ctx.moveTo(a.px, a.py);
      ctx.lineTo(b.px, b.py);
      ctx.stroke();
    }
  }
}

const strengthRings = [
  { radius: 108, color: palette.strongRed, label: '强', labelOpacity: 0.72, fill: 0.07 },
  { radius: 170, color: palette.mediumAmber, label: '中', labelOpacity: 0.62, fill: 0.03 },
  { radius: 238, color: palette.weakBlue, label: '弱', labelOpacity: 0.52, fill: 0.03 },
] as const;

/** The fill of one strength ring: a disc faded from its middle to the rim. */
function fillRing(ctx: CanvasRenderingContext2D, ring: (typeof strengthRings)[number]): void {
  ctx.fillStyle = cachedGradient(ctx, `ring-${ring.radius}`, () =>
    buildFadeGradient(ctx, ring.color, ring.radius, ring.fill, 0.02),
  );
  fillDisc(ctx, 0, 0, ring.radius);
}

/**
 * The centre glow and the rings' fills: large discs centred on the map's origin, which look the
 * same at every turn, so a picture of them holds until the view is resized, panned or zoomed.
 */
export function drawOriginDiscs(ctx: CanvasRenderingContext2D): void {
  drawCentreGlow(ctx);
  for (const ring of strengthRings) fillRing(ctx, ring);
}

// A ring's label is sized in map units against the zoom, so a zoom asks for a new font size at
// every frame, and the web view makes each size's glyphs afresh. While the zoom changes, the
// labels are written at their size on screen in a frame that is not scaled with the map instead.
let labelledAtScale = 0;

/** A label of `size` screen pixels at the map point (x, y), level, in a frame scaled by the pixel ratio only. */
function drawScreenLabel(
  ctx: CanvasRenderingContext2D,
  state: MapState,
  m: Matrix,
  text: string,
  x: number,
  y: number,
  style: LabelStyle,
): void {
  ctx.beginPath();
  ctx.setTransform(state.dpr, 0, 0, state.dpr, m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f);
  writeText(ctx, text, 0, 0, style);
  setMatrix(ctx, m);
}

/** The rings, with their fills unless those came from a kept picture of them. */
export function drawStrengthRings(ctx: CanvasRenderingContext2D, state: MapState, withFills = true): void {
  const s = state.camera.s;
  const m = mapMatrix(state);
  const zooming = s !== labelledAtScale;
  labelledAtScale = s;
  for (const ring of strengthRings) {
    if (withFills) fillRing(ctx, ring);
    ctx.strokeStyle = withAlpha(ring.color, 0.42);
    ctx.lineWidth = 1.2 / s;
    ctx.setLineDash([5 / s, 6 / s]);
    ctx.beginPath();
    ctx.arc(0, 0, ring.radius, 0, Math.PI * 2);
    ctx.stroke();
    ctx.setLineDash([]);
    ctx.fillStyle = withAlpha(ring.color, Math.min(1, ring.labelOpacity + 0.2));
    fillDisc(ctx, ring.radius + 4, 0, 3);
    const style = { color: withAlpha(ring.color, ring.labelOpacity), align: 'left', baseline: 'middle' } as const;
    if (zooming) drawScreenLabel(ctx, state, m, ring.label, ring.radius + 12, 0, { ...style, size: 8.5 });
    else drawLabel(ctx, state, m, ring.label, ring.radius + 12, 0, { ...style, size: 8.5 / s });
  }
}

export function drawCentre(ctx: CanvasRenderingContext2D, state: MapState): void {
  const s = state.camera.s;
  const t = state.time;
  const P = 2 * Math.sin(1.8 * t);
  for (let k = 0; k < 3; k++) {
    ctx.strokeStyle = withAlpha(palette.gold, Math.max(0, 0.08 - 0.025 * k + 0.03 * Math.sin(2 * t + k)));
    ctx.lineWidth = (1.5 - 0.3 * k) / s;
    ctx.beginPath();
    ctx.arc(0, 0, 42 + 14 * k + P * (k + 1) * 0.5, 0, Math.PI * 2);
    ctx.stroke();
  }
  const halo = ctx.createRadialGradient(0, 0, 0, 0, 0, 42 + P);
  halo.addColorStop(0, withAlpha(palette.gold, 0.28));
  halo.addColorStop(1, withAlpha(palette.gold, 0));
  ctx.fillStyle = halo;
  fillDisc(ctx, 0, 0, 42 + P);

  ctx.fillStyle = cachedGradient(ctx, 'centre-disc', () => {
    const g = ctx.createRadialGradient(-7, -7, 2, 0, 0, 25);
    g.addColorStop(0, palette.lightGold);
    g.addColorStop(0.6, palette.gold);
    g.addColorStop(1, `${palette.gold}99`);
    return g;
  });
  fillDisc(ctx, 0, 0, 25);
  ctx.strokeStyle = withAlpha(palette.lightGold, 0.6);
  ctx.lineWidth = 1.5;
  ctx.stroke();
  drawLabel(ctx, state, mapMatrix(state), '我', 0, 0, { size: 13, bold: true, color: palette.background });
}

export function drawVignette(ctx: CanvasRenderingContext2D, state: MapState): void {
  const { w, h } = state;
  const picture = drawCachesOn() ? vignettePicture(state) : null;
  if (picture) {
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(picture, 0, 0);
    applyScreenTransform(ctx, state);
    return;
  }
  ctx.fillStyle = buildVignette(ctx, w, h);
  ctx.fillRect(0, 0, w, h);
}

export function drawZoomReadout(ctx: CanvasRenderingContext2D, state: MapState): void {
  setFont(ctx, `10px ${fontFamily}`);
  ctx.textAlign = 'right';
  ctx.textBaseline = 'top';
  ctx.fillStyle = withAlpha(palette.gold, 0.35);
  fillCanvasText(ctx, `${Math.round(100 * state.camera.s)}%`, state.w - 12, 12);
}
