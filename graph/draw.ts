// One frame of the star map, back to front.
import {
  applyMapTransform,
  applyScreenTransform,
  drawCentre,
  drawCentreGlow,
  drawConstellation,
  drawOriginDiscs,
  drawSky,
  drawStrengthRings,
  drawVignette,
  drawZoomReadout,
} from './drawBackdrop';
import { drawEdges } from './drawEdges';
import { drawNodes } from './drawNodes';
import { drawHoverCard } from './hoverCard';
import { CachedLayer, copyLayer, edgeKey, viewKey } from './mapLayers';
import type { MapState } from './mapState';
import { forgetFont } from './drawText';
import { drawCachesOn } from './drawCaches';

/** The centre glow and the rings' fills: the same at every turn of the map. */
export const originLayer = new CachedLayer();
/** The edges' curves, while neither the view, the turn nor the nodes move (breathing, a hover). */
export const edgeLayer = new CachedLayer();

/** Paints a layer's contents in the map's own transform. */
function inMapSpace(state: MapState, paint: (ctx: CanvasRenderingContext2D) => void) {
  return (g: CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D) => {
    const ctx = g as CanvasRenderingContext2D;
    applyMapTransform(ctx, state);
    paint(ctx);
  };
}

function layerSize(state: MapState): [number, number] {
  return [Math.max(1, Math.round(state.w * state.dpr)), Math.max(1, Math.round(state.h * state.dpr))];
}

export function draw(state: MapState, ctx: CanvasRenderingContext2D): void {
  ctx.save();
  forgetFont(ctx);
  applyScreenTransform(ctx, state);
  drawSky(ctx, state);
  applyMapTransform(ctx, state);
  const [width, height] = layerSize(state);
  const discs = drawCachesOn()
    ? originLayer.picture(
        viewKey(state),
        width,
        height,
        inMapSpace(state, (g) => drawOriginDiscs(g)),
      )
    : null;
  if (discs) copyLayer(ctx, discs);
  else drawCentreGlow(ctx);
  drawConstellation(ctx, state);
  drawStrengthRings(ctx, state, !discs);
  const edges = drawCachesOn()
    ? edgeLayer.picture(
        edgeKey(state),
        width,
        height,
        inMapSpace(state, (g) => drawEdges(g, state, { lines: true, pulses: false })),
      )
    : null;
  if (edges) {
    copyLayer(ctx, edges);
    drawEdges(ctx, state, { lines: false, pulses: true });
  } else drawEdges(ctx, state);
  drawCentre(ctx, state);
  drawNodes(ctx, state);
  applyScreenTransform(ctx, state);
  drawVignette(ctx, state);
  drawHoverCard(ctx, state);
  drawZoomReadout(ctx, state);
  ctx.restore();
  forgetFont(ctx);
}
